// A leftover the owner may not remove: the test program runs its own part as uid 65534
// (setpriv) over a home handed to that user, holding one leftover folder owned by root.
// Needs root to hand the home over; skipped with a message otherwise.

#include "ChildProcess.hpp"
#include "EventLoop.hpp"
#include "TestFolder.hpp"

#include "Tavrin_Kelvane/Uninstall/UninstallModel.hpp"
#include "Tavrin_Kelvane/Uninstall/UninstallView.hpp"
#include "VantorCore/Relocation/UninstallFixture.hpp"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace uninstallPermissionTest {
namespace {

namespace fs = std::filesystem;
// Used as the group id too, both in chownAll() and in the setpriv call.
constexpr uid_t nobody = 65534;

// The step and the folder travel in the environment because the child starts this program afresh.
// Without the first variable ThePart skips itself, which is what happens in an ordinary run.
const char* stepVariable = "TAVRIN_UNINSTALL_PART";
const char* boxVariable = "TAVRIN_UNINSTALL_BOX";

// lchown changes a link itself and not what it points to, so nothing outside the tree changes
// hands. An ASSERT here leaves only this function: the test is marked as failed, but its caller
// goes on.
void chownAll(const fs::path& path, uid_t uid) {
    ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
    // is_directory follows links, so a link to a folder needs the second check to keep the walk
    // from entering it.
    if (!fs::is_directory(path) || fs::is_symlink(path)) return;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(path)) {
        ASSERT_EQ(::lchown(e.path().c_str(), uid, uid), 0) << e.path();
    }
}

// Runs this program's part for `step` as uid 65534; its exit status.
int runPartAsNobody(const std::string& step, const fs::path& box) {
    // Resolved to a real path here, because "/proc/self/exe" passed on to setpriv would mean
    // setpriv itself.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The child drops the inherited sharding and filter settings. With sharding left on, its only
    // test could fall to another shard, and the child would exit with 0 without having run
    // anything.
    ChildGuard pid = startChild([&] {
        ::setenv(stepVariable, step.c_str(), 1);
        ::setenv(boxVariable, box.c_str(), 1);
        ::unsetenv("GTEST_TOTAL_SHARDS");
        ::unsetenv("GTEST_SHARD_INDEX");
        ::unsetenv("GTEST_FILTER");
        ::execl("/usr/bin/setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", self.c_str(),
                "--gtest_filter=UninstallAsAnotherUser.ThePart", static_cast<char*>(nullptr));
        // Reached only if execl failed; a successful call does not return.
        return 127;
    });
    return waitChild(pid);
}

TEST(UninstallAsAnotherUser, ARootOwnedLeftoverIsReportedAndARetryRemovesItOnceFixed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the home is handed to uid 65534 and a leftover kept root's";
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs /usr/bin/setpriv";
    TestFolder box;
    fs::permissions(box.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const fs::path home = box / "home";
    const std::string app = (home / "Applications/Tool.AppImage").string();
    UninstallFixture::script(app, "#!/bin/sh\n");
    // The file's base name equals the name of the leftover folder below, and its Exec line points
    // to the app. ThePart expects that folder to be chosen from the start.
    UninstallFixture::file(box / "share/applications/org.example.Tool.desktop",
                           "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + app + "\n");
    const fs::path leftover = home / ".config/org.example.Tool";
    UninstallFixture::file(leftover / "settings");
    fs::create_directories(box / "store");
    // The order matters: everything goes to uid 65534 first and the leftover goes back to root
    // after that. The other way round the first removal would succeed and there would be nothing
    // to retry.
    chownAll(box.path(), nobody);
    chownAll(leftover, 0);

    // Owning .config is not enough for the child: moving a folder to another parent, or emptying
    // it, also needs write access to the folder itself, which is root's now.
    ASSERT_EQ(runPartAsNobody("remove", box.path()), 0);
    EXPECT_FALSE(fs::exists(app));
    ASSERT_TRUE(fs::exists(leftover / "settings"));
    chownAll(leftover, nobody);  // the fix
    ASSERT_EQ(runPartAsNobody("retry", box.path()), 0);
    EXPECT_FALSE(fs::exists(leftover));
}

// The part run as uid 65534.
TEST(UninstallAsAnotherUser, ThePart) {
    const char* step = std::getenv(stepVariable);
    if (!step) GTEST_SKIP() << "run by ARootOwnedLeftoverIsReportedAndARetryRemovesItOnceFixed";
    // The box variable must be set whenever the step is, as runPartAsNobody() does, since a path
    // cannot be built from a null pointer.
    const fs::path box = std::getenv(boxVariable);
    const fs::path home = box / "home";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("TAVVAN_STORE_DIR", (box / "store").c_str(), 1);
    // These would take precedence over HOME and lead the search to folders outside the box. They
    // are cleared before the model is built.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) ::unsetenv(name);
    UninstallModel::Options options;
    options.home = home.string();
    options.roots = {"~/Applications"};
    // The sources point into the box as well, so apps installed on the machine do not get into the
    // list.
    options.sources.applicationFolders = std::vector<std::string>{(box / "share/applications").string()};
    options.sources.flatpak = (box / "no-flatpak").string();
    options.language = AppLanguage::ru;
    UninstallModel model(options);
    UninstallView view(model, [] {});
    // The widgets count as visible to Qt, which the isVisible() check below relies on, but no
    // window appears on a screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    const std::string leftover = (home / ".config/org.example.Tool").string();

    if (std::string(step) == "remove") {
        model.begin(std::nullopt, (home / "Applications/Tool.AppImage").string(), false);
        ASSERT_TRUE(pumpUntil([&] { return model.selected() && !model.findingLeftovers() && !model.loading(); }, 30));
        ASSERT_EQ(model.chosen(), std::set<std::string>{leftover});
        model.uninstall();
        ASSERT_TRUE(pumpUntil([&] { return !model.running(); }, 30));
        ASSERT_TRUE(model.message());
        EXPECT_NE(model.message()->find("Не удалось удалить: 1 — ниже, что и почему."), std::string::npos)
            << *model.message();
        // The app itself was removed, so the run does not count as failed; the leftover that
        // stayed is reported through remaining().
        EXPECT_FALSE(model.failed());
        ASSERT_EQ(model.remaining().size(), 1u);
        EXPECT_EQ(model.remaining()[0].path, leftover);
        EXPECT_EQ(model.remaining()[0].kind, Uninstall::Failure::Kind::permission);
        QLabel* why = view.findChild<QLabel*>(QStringLiteral("why"));
        ASSERT_TRUE(why);
        EXPECT_TRUE(why->text().endsWith(QStringLiteral(" · нет прав: принадлежит системе"))) << why->text().toStdString();
    } else {
        // This is a second process, so the failure can only come from what the "remove" step saved
        // in the box.
        model.begin(std::nullopt, std::nullopt, true);
        ASSERT_EQ(model.remaining().size(), 1u);
        EXPECT_TRUE(model.failed());
        auto* retry = view.findChild<QPushButton*>(QStringLiteral("retry"));
        ASSERT_TRUE(retry);
        // Clicks the real button, so the way from the view to the model is tested too.
        retry->click();
        ASSERT_TRUE(pumpUntil([&] { return !model.retrying(); }, 30));
        EXPECT_TRUE(model.remaining().empty());
        EXPECT_FALSE(model.failed());
        ASSERT_TRUE(model.message());
        // Compares only the beginning, leaving the size that follows open.
        EXPECT_EQ(model.message()->rfind("Остатки удалены: 1, ", 0), 0u) << *model.message();
        // The failures panel may be either gone or just hidden.
        EXPECT_FALSE(view.findChild<QWidget*>(QStringLiteral("failures")) &&
                     view.findChild<QWidget*>(QStringLiteral("failures"))->isVisible());
        // Lets the load finish before the view and the model are destroyed; whether it did is not
        // checked.
        pumpUntil([&] { return !model.loading(); }, 30);
    }
}

}  // namespace
}  // namespace uninstallPermissionTest
