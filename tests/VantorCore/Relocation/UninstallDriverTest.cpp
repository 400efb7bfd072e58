// The relocation driver's uninstall and retry, run from outside as separate processes:
// what lands in the trash (as trash-cli lists it), what a running app and another user's
// system app leave untouched.

#include "ChildProcess.hpp"
#include "UninstallFixture.hpp"
#include "UserNamespace.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>

namespace uninstallDriverTest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A status of -1 means the pipe could not be opened or the command did not exit normally. Only
// standard output is collected, so messages on standard error do not mix with the JSON.
struct Ran {
    int status = -1;
    std::string out;
};

// `command` through the shell, with the fixture's home and data directory.
Ran shell(const std::string& command) {
    Ran ran;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return ran;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) ran.out.append(buffer, got);
    // All output has been read by now, which matters because pclose closes the pipe before it
    // waits for the command.
    const int status = ::pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// Text passed here must hold no single quote, which would end the quoting early. The quotes also
// keep spaces and other shell characters in a path as they are.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

TEST(UninstallDriver, TrashesTheAppAndTheChosenLeftoversAndRefusesWhatItMustNot) {
    UninstallFixture fx;
    const std::string app = fx.homePath() + "/Applications/Tool-2.1.AppImage";
    UninstallFixture::script(app, "#!/bin/sh\n");
    UninstallFixture::file(fx.config() + "/Tool/a");
    UninstallFixture::file(fx.cache() + "/Tool/b");
    // The state leftover is a link to this folder outside the home. The file in it shows whether a
    // removal followed the link.
    const fs::path elsewhere = fx.root() / "elsewhere";
    UninstallFixture::file(elsewhere / "precious");
    fs::create_directories(fx.state());
    fs::create_directory_symlink(elsewhere, fx.state() + "/Tool");
    const std::string driver = std::string(RELOCATION_DRIVER) + " ";
    // The quotes keep the shell from expanding the tilde, so the driver receives it as written and
    // has to resolve it against HOME.
    const std::string roots = " --root '~/Applications'";

    // While the AppImage runs nothing goes.
    ChildGuard running = startChild([&] {
        ::setenv("APPIMAGE", app.c_str(), 1);
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        return 1;
    });
    // Waits up to 3000 * 20 ms, one minute, for the child to show up as running from the app.
    // Starting the driver sooner could find nothing running and trash the app.
    for (int i = 0; i < 3000 && Uninstall::processes(app).empty(); ++i) ::usleep(20000);
    Ran ran = shell(driver + "uninstall " + quoted(app) + roots + " --leftover " + quoted(fx.config() + "/Tool"));
    ::kill(running, SIGKILL);
    waitChild(running);
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(json::parse(ran.out)["errors"], json::array({"Tool-2.1 is running: quit it first"}));
    EXPECT_TRUE(fs::exists(app));

    // The same app goes now that the child has been reaped. The status is still 1 because one of
    // the three leftovers is the link, yet that failure does not hold back the rest.
    ran = shell(driver + "uninstall " + quoted(app) + roots + " --leftover " + quoted(fx.config() + "/Tool") +
                " --leftover " + quoted(fx.cache() + "/Tool") + " --leftover " + quoted(fx.state() + "/Tool"));
    EXPECT_EQ(ran.status, 1) << ran.out;
    const json result = json::parse(ran.out);
    // The app comes first and then the leftovers in path order, cache before config, not in the
    // order they were given.
    EXPECT_EQ(result["trashed"], json::array({app, fx.cache() + "/Tool", fx.config() + "/Tool"}));
    EXPECT_EQ(result["failures"][0]["kind"], "gone") << "the link is not offered";
    EXPECT_TRUE(fs::exists(elsewhere / "precious"));
    // The driver and trash-list inherit the HOME set by the fixture, so both use the scratch
    // home's trash. The blank before and the line end after the path keep a longer path from
    // matching.
    const std::string listed = shell("trash-list").out;
    for (const std::string& path : {app, fx.cache() + "/Tool", fx.config() + "/Tool"})
        EXPECT_NE(listed.find(" " + path + "\n"), std::string::npos) << listed;
}

// Deleting at once a leftover into which a folder of the same file system is bound: the
// mount point is left alone, said so, and stays where the trash took the leftover with
// the folders that lead to it; what was bound there stays byte for byte, and everything
// else goes. The driver runs in a mount namespace of its own.
TEST(UninstallDriver, DeletingALeftoverLeavesAFolderBoundInsideAlone) {
    if (!userNamespaceRefusal().empty()) GTEST_SKIP() << userNamespaceRefusal();
    UninstallFixture fx;
    const std::string app = fx.homePath() + "/Applications/Tool-2.1.AppImage";
    UninstallFixture::script(app, "#!/bin/sh\n");
    const std::string leftover = fx.cache() + "/Tool";
    UninstallFixture::file(leftover + "/a/b", "cached");
    fs::create_directories(leftover + "/deep/er");
    // The bound folder lies outside the home, and its one file is the witness: a deletion that
    // crossed the mount point would empty it.
    const fs::path canary = fx.root() / "canary/src";
    UninstallFixture::file(canary / "s.txt", "canary text");
    const fs::path script = fx.root() / "run.sh";
    // The driver starts only if the bind mount succeeded. Otherwise the run ends with the mount's
    // error, and the test cannot pass on a plain folder.
    UninstallFixture::script(script, "mount --bind " + quoted(canary.string()) + " " + quoted(leftover + "/deep/er") +
                                         " && exec " + RELOCATION_DRIVER + " uninstall " + quoted(app) +
                                         " --root '~/Applications' --leftover " + quoted(leftover) + " --permanently\n");
    // Mapping to root inside the new user namespace is what permits the mount. The mount goes away
    // with the namespace, so the checks below see the bare folder at deep/er.
    const Ran ran = shell("unshare --user --map-root-user --mount /bin/sh " + quoted(script.string()));
    EXPECT_EQ(ran.status, 0) << ran.out;
    const json result = json::parse(ran.out);
    const std::string trashed = fx.homePath() + "/.local/share/Trash/files/Tool";
    // The path is the one in the trash, because the leftover was moved there first and its
    // contents deleted from there.
    EXPECT_EQ(result["leftAlone"], json::array({trashed + "/deep/er"}));
    EXPECT_EQ(result["deleted"], json::array({app})) << "the leftover stays in the trash around the mount point";
    EXPECT_EQ(result["errors"], json::array());
    EXPECT_FALSE(fs::exists(app));
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_FALSE(fs::exists(trashed + "/a"));
    EXPECT_TRUE(fs::is_directory(trashed + "/deep/er"));
    std::ifstream kept(canary / "s.txt");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "canary text");
    EXPECT_EQ(std::distance(fs::directory_iterator(canary), fs::directory_iterator()), 1);
}

TEST(UninstallDriver, AnotherUsersSystemAppIsRefusedAndKeptForARetry) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the driver as another user";
    UninstallFixture fx;
    const fs::path opt = fx.root() / "opt";
    const std::string app = UninstallFixture::appFolder(opt / "Tool");
    // The other user needs a home it owns for its trash and store, and must be able to pass
    // through the fixture's root to reach the app. The app folder itself stays owned by root,
    // which is what makes the removal fail.
    const fs::path home = fx.root() / "nobody";
    fs::create_directories(home);
    ::chown(home.c_str(), 65534, 65534);
    ::chmod(fx.root().c_str(), 0755);
    const std::string asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=" + quoted(home.string()) +
                                 " TAVVAN_STORE_DIR=" + quoted((home / "store").string()) + " " + RELOCATION_DRIVER;
    Ran ran = shell(asNobody + " uninstall " + quoted(app) + " --root " + quoted(opt.string()));
    EXPECT_EQ(ran.status, 1) << ran.out;
    EXPECT_EQ(json::parse(ran.out)["errors"], json::array({app + ": Permission denied"}));
    EXPECT_TRUE(fs::exists(app + "/Tool"));
    // No app is named this time: retry takes it from what the refused uninstall recorded in that
    // user's store. The failure must keep its permission kind, so that it can be tried again
    // later.
    ran = shell(asNobody + " retry --root " + quoted(opt.string()));
    EXPECT_EQ(json::parse(ran.out)["failures"][0]["kind"], "permission") << ran.out;
    EXPECT_TRUE(fs::exists(app + "/Tool"));
}

}  // namespace
}  // namespace uninstallDriverTest
