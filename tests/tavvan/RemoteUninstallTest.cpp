// Uninstalling an app on a paired device's request into a scratch home's trash: the size
// texts, what is refused before anything moves, and a running copy.

#include "ChildProcess.hpp"
#include "VantorCore/Relocation/UninstallFixture.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "tavvan/RemoteAnswers.hpp"

#include <gtest/gtest.h>

#include <csignal>

namespace remoteUninstallTest {
namespace {

namespace fs = std::filesystem;

// Sizes are counted in steps of 1024, and the number of digits follows the magnitude: 52,428,800 /
// 1,048,576 is exactly 50 and keeps one decimal, while 300,000,000 / 1,048,576 = 286.1 shows none.
// 0 and 100 bytes are raised to 1 KB, and 5000 TB stays in terabytes instead of moving to a larger
// unit.
TEST(RemoteUninstallSize, ShortSizeTexts) {
    struct Case {
        std::int64_t bytes;
        const char* english;
        const char* russian;
    };
    for (const Case& c : {Case{300'000'000, "286 MB", "286 МБ"}, Case{52'428'800, "50.0 MB", "50,0 МБ"},
                          Case{0, "1 KB", "1 КБ"}, Case{100, "1 KB", "1 КБ"}, Case{2048, "2 KB", "2 КБ"},
                          Case{1'572'864'000, "1.5 GB", "1,5 ГБ"}, Case{200LL << 40, "200 TB", "200 ТБ"},
                          Case{5000LL << 40, "5000 TB", "5000 ТБ"}}) {
        EXPECT_EQ(RemoteServices::sizeText(c.bytes, false), c.english) << c.bytes;
        EXPECT_EQ(RemoteServices::sizeText(c.bytes, true), c.russian) << c.bytes;
    }
}

// A home with ~/Applications/Tool (an app folder with its desktop entry) and one leftover
// of 300,000,000 bytes in the config home found by its identifier.
struct Scene {
    UninstallFixture fx;
    std::string app, leftover;

    Scene() {
        app = UninstallFixture::appFolder(fx.home() / "Applications/Tool");
        fx.entry("org.example.Tool", "Tool", app + "/Tool");
        leftover = fx.config() + "/org.example.Tool";
        // The blob's 299,999,981 bytes are 286.1 MB by themselves, so the 286 MB expected in the
        // messages does not hang on the few bytes in the app folder.
        UninstallFixture::file(leftover + "/blob", std::string(300'000'000 - 19, 'x'));
    }

    // Home, search folder and entry sources are all handed over explicitly, so the uninstall works
    // on the scratch home and not on that of whoever runs the tests.
    RemoteServices::UninstallPlaces places() const {
        return {fx.homePath(), {"~/Applications"}, fx.sources()};
    }
    RemoteResult uninstall(const std::string& path, bool quitFirst = false) const {
        return RemoteServices::uninstall(path, quitFirst, places());
    }
};

TEST(RemoteUninstall, MovesTheAppAndItsLeftoverToTheTrash) {
    Scene s;
    const RemoteResult r = s.uninstall(s.app);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_FALSE(fs::exists(s.app));
    EXPECT_FALSE(fs::exists(s.leftover));
    EXPECT_TRUE(fs::exists(s.fx.trashFiles() + "/Tool"));
    EXPECT_EQ(r.message, "Tool and 1 related item moved to the Trash. 286 MB is freed once the Trash is emptied.");
    EXPECT_EQ(r.messageRu, "Tool и связанные файлы (1) в Корзине. 286 МБ освободится после очистки Корзины.");
    EXPECT_EQ(r.messageHe, "Tool וקבצים קשורים (1) בפח. 286 MB יתפנו אחרי ריקון הפח.");
    EXPECT_FALSE(r.bundlePath);
    const auto log = VantorStore::recentActions(5);
    // Ends the test on an empty log, because log[0] below would then read past the end.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].kind, "uninstall");
}

TEST(RemoteUninstall, RefusesWhatIsNoInstalledAppOrIsThisProductWithoutMovingAnything) {
    Scene s;
    const fs::path ssh = s.fx.home() / ".ssh";
    UninstallFixture::file(ssh / "id_ed25519");
    // The folder exists and quitting is allowed, so neither a missing path nor a running copy can
    // explain the refusal.
    RemoteResult r = s.uninstall(ssh.string(), true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "No such app is installed on this Mac");
    EXPECT_EQ(r.messageRu, "Такая программа не установлена на этом Mac");
    EXPECT_TRUE(fs::exists(ssh / "id_ed25519"));

    // This product's installed copy: a link to its release folder.
    const fs::path release = s.fx.home() / ".local/opt/tavrin-kelvane-1.0";
    UninstallFixture::file(release / "share/applications/tavrin-kelvane.desktop",
                           "[Desktop Entry]\nType=Application\nName=Tavrin Kelvane\nExec=tavrin-kelvane\n"
                           "X-CFBundleIdentifier=com.plorva.TavrinVantor\nX-CFBundleShortVersionString=1.0\n");
    fs::create_directory_symlink(release, s.fx.home() / ".local/opt/tavrin-kelvane");
    // The request names the link, not the release folder behind it, and must still be recognised
    // as this product.
    r = s.uninstall((s.fx.home() / ".local/opt/tavrin-kelvane").string(), true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Tavrin Kelvane cannot remove itself from the iPhone");
    EXPECT_TRUE(fs::exists(release));
    EXPECT_TRUE(fs::exists(s.app));
    // Checked once after both requests: a refusal leaves no line in the action log.
    EXPECT_TRUE(VantorStore::recentActions(5).empty());
}

TEST(RemoteUninstall, ARunningCopyIsRefusedUnlessItMayBeQuitFirst) {
    Scene s;
    const std::string program = s.app + "/Tool";
    UninstallFixture::script(program, "#!/bin/sh\nexec sleep 600\n");
    // A process started from a shell script has the interpreter as its executable, so the copy
    // that runs is a real binary inside the app folder.
    fs::copy_file("/bin/sleep", s.app + "/sleep");
    ChildGuard running = startChild([&] {
        const std::string copy = s.app + "/sleep";
        ::execl(copy.c_str(), "sleep", "600", static_cast<char*>(nullptr));
        // Reached only when execl fails, since a successful exec never returns.
        return 1;
    });
    // The child counts as a running copy only after its exec, so this polls for up to 3000 x 20 ms
    // = 60 s before asking for the uninstall.
    for (int i = 0; i < 3000 && Uninstall::processes(s.app).empty(); ++i) ::usleep(20000);

    RemoteResult r = s.uninstall(s.app, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Tool is running: quit it first");
    EXPECT_EQ(r.messageRu, "Tool запущена: сначала закройте её");
    EXPECT_TRUE(fs::exists(s.app));

    r = s.uninstall(s.app, true);
    EXPECT_TRUE(r.ok) << r.message;
    // 128 + 9 = 137 means SIGKILL ended the child. sleep does not catch SIGTERM, so a SIGTERM sent
    // first would have shown up here as 143.
    EXPECT_EQ(waitChild(running), 128 + SIGKILL);
    EXPECT_FALSE(fs::exists(s.app));
}

}  // namespace
}  // namespace remoteUninstallTest
