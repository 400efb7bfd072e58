/*
 * Drives Uninstall::run on real files in a fixture home and checks the returned Result, the disk
 * and the action log together. Scene prepares one AppImage with three leftovers for the common
 * cases; the Flatpak, folder app and other-user tests build their own setting. The app is removed
 * before its leftovers, so a refusal or a failure on the app leaves them in place and logs
 * nothing. Two tests start child processes, one to make the app look running and one to act as
 * another user.
 */
#include "VantorCore/Relocation/Uninstall.hpp"

#include "ChildProcess.hpp"
#include "UninstallFixture.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>

namespace uninstallRunTest {
namespace {

namespace fs = std::filesystem;
using Uninstall::Failure;
using Uninstall::Result;
using Kind = Uninstall::Failure::Kind;
using Strings = std::vector<std::string>;

// Folders whose apps may be uninstalled, with a tilde for the home folder handed to
// Uninstall::run. An app outside them is refused.
const Strings userApps{"~/Applications", "~/.local/share/flatpak/app"};

// An installed AppImage and three leftovers: a cache folder, a config file and a state folder.
// Tests pick among the three by path, and whatever they do not pick has to survive.
struct Scene {
    UninstallFixture fx;
    std::string app;
    std::string cache, config, state;

    Scene() {
        app = (fx.home() / "Applications/Tool-2.1.AppImage").string();
        UninstallFixture::script(app, "#!/bin/sh\n");
        fx.entry("org.example.Tool", "Tool", app);
        // The 2 MiB are what the log shows as 2 MB. Runs on a Scene that do not remove this folder
        // log 0 MB.
        UninstallFixture::file(fx.cache() + "/org.example.Tool/blob", std::string(2 * 1048576, 'x'));
        cache = fx.cache() + "/org.example.Tool";
        config = UninstallFixture::file(fx.config() + "/org.example.Tool.conf");
        UninstallFixture::file(fx.state() + "/org.example.Tool/log");
        state = fx.state() + "/org.example.Tool";
    }

    // Fixes the actor and the note, which reappear in the log entry. An empty remove leaves the
    // removal to Uninstall::run itself; a test passes a function to make it fail.
    Result run(const Strings& chosen, bool permanently = false, const Uninstall::Removal& remove = {}) const {
        return Uninstall::run(app, chosen, "owner", "note", permanently, fx.homePath(), userApps, true, remove,
                              fx.sources());
    }
};

TEST(UninstallRun, TrashesTheAppAndTheChosenLeftoversAndLogsIt) {
    Scene s;
    const Result result = s.run({s.cache, s.config});
    // The app comes first, then the leftovers in the order they were chosen.
    EXPECT_EQ(result.trashed, (Strings{s.app, s.cache, s.config}));
    EXPECT_TRUE(result.deleted.empty());
    EXPECT_TRUE(result.errors.empty()) << ::testing::PrintToString(result.errors);
    EXPECT_GE(result.bytes, 2 * 1048576);
    EXPECT_FALSE(fs::exists(s.app));
    EXPECT_TRUE(fs::exists(s.fx.trashFiles() + "/Tool-2.1.AppImage"));
    EXPECT_TRUE(fs::exists(s.fx.trashFiles() + "/org.example.Tool/blob"));
    EXPECT_TRUE(fs::exists(s.state)) << "not chosen";

    const std::vector<VantorStore::Action> log = VantorStore::recentActions(5);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, "uninstall");
    EXPECT_EQ(log[0].actor, "owner");
    // The name comes from the file without its extension, not from the Tool given to the entry.
    EXPECT_EQ(log[0].name, "Tool-2.1");
    // Three items: the app, the cache folder and the config file.
    EXPECT_EQ(log[0].detail, "2 MB · 3 item(s) to the Trash · note");
}

TEST(UninstallRun, RefusesAnAppTheListingDoesNotOfferOrThatRuns) {
    Scene s;
    // The file exists but lies in neither folder of userApps, so the place alone decides.
    const std::string outside = UninstallFixture::file(s.fx.root() / "Loose.AppImage");
    Result result = Uninstall::run(outside, {}, "owner", "", false, s.fx.homePath(), userApps, true, {}, s.fx.sources());
    EXPECT_EQ(result.errors, Strings{outside + ": not an installed app Tavrin Kelvane offers"});
    // Turning down the whole request gives an error text without a Failure; a Failure describes a
    // single path that could not be removed.
    EXPECT_TRUE(result.failures.empty());

    // A successful exec keeps the pid and the environment, so the sleeping process carries
    // APPIMAGE with the app's path, by which Uninstall::processes can find it.
    ChildGuard running = startChild([&] {
        ::setenv("APPIMAGE", s.app.c_str(), 1);
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        return 1;
    });
    // The child needs time to get through exec. The loop ends as soon as it is seen and gives up
    // after 3000 waits of 20 ms, about 60 s.
    for (int i = 0; i < 3000 && Uninstall::processes(s.app).empty(); ++i) ::usleep(20000);
    result = s.run({s.cache});
    ::kill(running, SIGKILL);
    waitChild(running);
    EXPECT_EQ(result.errors, Strings{"Tool-2.1 is running: quit it first"});
    EXPECT_TRUE(result.trashed.empty());
    EXPECT_TRUE(fs::exists(s.app));
    EXPECT_TRUE(fs::exists(s.cache));
    // Covers both refusals above: neither the app outside the folders nor the running one left an
    // entry.
    EXPECT_TRUE(VantorStore::recentActions(5).empty());
}

TEST(UninstallRun, LeavesALeftoverThatIsGoneOrSwappedForALink) {
    Scene s;
    const fs::path elsewhere = s.fx.root() / "elsewhere";
    UninstallFixture::file(elsewhere / "precious");
    // The state folder is now missing, while the cache path exists again as a link to elsewhere.
    // Both paths were good when chosen, so the run has to check each one again at removal time.
    fs::rename(s.state, s.fx.root() / "moved-state");
    fs::remove_all(s.cache);
    fs::create_directory_symlink(elsewhere, s.cache);

    const Result result = s.run({s.cache, s.config, s.state});
    EXPECT_EQ(result.trashed, (Strings{s.app, s.config}));
    ASSERT_EQ(result.failures.size(), 2u);
    for (const Failure& f : result.failures) {
        EXPECT_EQ(f.kind, Kind::gone) << f.path;
        EXPECT_EQ(f.reason, "not found again, left alone");
        EXPECT_EQ(f.app, "Tool-2.1");
    }
    EXPECT_TRUE(fs::exists(elsewhere / "precious"));
    // Two items are the app and the config file, two errors the cache and state paths. The size is
    // 0 MB because the test itself deleted the blob.
    EXPECT_EQ(VantorStore::recentActions(1).at(0).detail, "0 MB · 2 item(s) to the Trash · 2 error(s) · note");
}

TEST(UninstallRun, KeepsEveryLeftoverWhenTheAppCannotBeRemoved) {
    Scene s;
    // The remover throws on its first call, which is for the app. A single error and a single
    // failure show that the cache folder was not tried afterwards.
    const Result result = s.run({s.cache}, false, [](const std::string&) -> bool {
        throw Uninstall::Error("Permission denied", EACCES);
    });
    EXPECT_TRUE(result.trashed.empty());
    EXPECT_EQ(result.bytes, 0);
    EXPECT_EQ(result.errors, Strings{s.app + ": Permission denied"});
    ASSERT_EQ(result.failures.size(), 1u);
    // The kind follows from the EACCES passed along with the exception.
    EXPECT_EQ(result.failures[0].kind, Kind::permission);
    EXPECT_TRUE(fs::exists(s.cache));
    EXPECT_TRUE(VantorStore::recentActions(5).empty());
}

TEST(UninstallRun, DeletesAtOnceWhenAsked) {
    Scene s;
    const Result result = s.run({s.config}, true);
    EXPECT_EQ(result.deleted, (Strings{s.app, s.config}));
    EXPECT_FALSE(fs::exists(s.fx.trashFiles() + "/Tool-2.1.AppImage"));
    // A trashed file has a .trashinfo record beside it in the Trash; deleting at once must leave
    // neither of them.
    EXPECT_FALSE(fs::exists(s.fx.data() + "/Trash/info/Tool-2.1.AppImage.trashinfo"));
    EXPECT_EQ(VantorStore::recentActions(1).at(0).detail, "0 MB · 2 deleted, 0 to the Trash · note");
}

TEST(UninstallRun, APermanentRemovalTakesTheLauncherAndNamesEachItemOnce) {
    UninstallFixture fx;
    const std::string app = UninstallFixture::appFolder(fx.home() / ".local/opt/fooapp");
    const std::string launcher = UninstallFixture::file(
        fx.data() + "/applications/fooapp.desktop", "[Desktop Entry]\nType=Application\nName=FooApp\nExec=" + app + "/fooapp\n");
    for (const std::string& folder : {fx.config() + "/FooApp", fx.config() + "/fooapp", fx.cache() + "/FooApp",
                                      fx.data() + "/FooApp"})
        UninstallFixture::file(folder + "/a");
    Uninstall::Sources sources = fx.sources();
    // Narrows the launcher search to the fixture's own folder, so installedApps finds the one app
    // placed here.
    sources.applicationFolders = Strings{fx.data() + "/applications"};
    const Strings roots{"~/.local/opt"};

    // What the window ticks for the owner: everything not found by name alone, then the rest.
    const std::vector<Uninstall::App> apps = Uninstall::installedApps(false, 20, fx.homePath(), roots, sources);
    ASSERT_EQ(apps.size(), 1u);
    Strings chosen;
    bool launcherTicked = false;
    for (const Uninstall::Leftover& l : Uninstall::leftovers(apps[0], apps, false, 20, fx.homePath())) {
        chosen.push_back(l.path);
        // The launcher is ticked from the start if it was found by identifier, hence the negated
        // byName.
        if (l.path == launcher) launcherTicked = !l.byName;
    }
    EXPECT_TRUE(launcherTicked);
    // Four folders and the launcher.
    ASSERT_EQ(chosen.size(), 5u) << ::testing::PrintToString(chosen);

    const Result result = Uninstall::run(app, chosen, "owner", "", true, fx.homePath(), roots, true, {}, sources);
    EXPECT_TRUE(result.errors.empty()) << ::testing::PrintToString(result.errors);
    Strings removed{app};
    removed.insert(removed.end(), chosen.begin(), chosen.end());
    // The trashed list holds everything removed, and deleted the part that was erased at once.
    // With a permanent removal the two are equal.
    EXPECT_EQ(result.trashed, removed);
    EXPECT_EQ(result.deleted, removed) << "each deleted at once, and named once among the removed";
    for (const std::string& path : removed) EXPECT_FALSE(fs::exists(path)) << path;
    const fs::path trash = fx.trashFiles();
    EXPECT_TRUE(!fs::exists(trash) || fs::is_empty(trash));
    // Six are the app and its five leftovers. An empty note leaves out the last separator as well.
    EXPECT_EQ(VantorStore::recentActions(1).at(0).detail, "0 MB · 6 deleted, 0 to the Trash");
}

TEST(UninstallRun, UninstallsAUserFlatpakWithFlatpakAndNeverASystemOne) {
    UninstallFixture fx;
    const std::string flat = fx.data() + "/flatpak/app/org.example.Flat";
    fs::create_directories(flat);
    fx.flatpakList("org.example.Flat\tFlat\t1.0\tuser\n");
    Result result = Uninstall::run(flat, {}, "owner", "", false, fx.homePath(), userApps, false, {}, fx.sources());
    EXPECT_EQ(result.deleted, Strings{flat});
    EXPECT_FALSE(fs::exists(flat));
    std::ifstream calls(fx.flatpakCalls());
    // Just the last call counts, as listing the apps may have called flatpak before it.
    std::string line, last;
    while (std::getline(calls, line)) last = line;
    EXPECT_EQ(last, "uninstall --user --noninteractive org.example.Flat");

    fs::create_directories(fx.data() + "/flatpak/app/Stuck");
    result = Uninstall::run(fx.data() + "/flatpak/app/Stuck", {}, "owner", "", false, fx.homePath(), userApps, false,
                            {}, fx.sources());
    // When flatpak fails, its own message follows the path in the error.
    EXPECT_EQ(result.errors, Strings{fx.data() + "/flatpak/app/Stuck: error: Stuck is stuck"});

    try {
        // Called directly rather than through run, whose folder list would not offer this path.
        // Returning without an exception is a failure.
        Uninstall::moveToTrash("/var/lib/flatpak/app/org.example.System");
        ADD_FAILURE() << "a system Flatpak was removed";
    } catch (const Uninstall::Error& e) {
        EXPECT_STREQ(e.what(), "Permission denied");
        EXPECT_EQ(Uninstall::failureKind(e, "/var/lib/flatpak/app/org.example.System"), Kind::permission);
    }
}

TEST(UninstallRun, AnotherUsersSystemAppIsRefusedWithPermissionDenied) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    UninstallFixture fx;
    // The modes set below let other users pass through these folders but not write to them, so the
    // refusal concerns removing the app and not reaching it.
    const fs::path opt = fx.root() / "opt";
    const std::string app = UninstallFixture::appFolder(opt / "Tool");
    ::chmod(fx.root().c_str(), 0755);
    ::chmod(opt.c_str(), 0755);
    // The child acts as nobody with a home of its own.
    const fs::path nobodyHome = fx.root() / "nobody";
    fs::create_directories(nobodyHome);
    ::chown(nobodyHome.c_str(), 65534, 65534);
    // The child has its own memory, so its Result comes back as text through this pipe.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ChildGuard child = startChild([&] {
        ::close(ends[0]);
        // The group has to change first: once the user is no longer root, setgid would be denied.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 3;
        ::setenv("HOME", nobodyHome.c_str(), 1);
        const Result r = Uninstall::run(app, {}, "owner", "", false, nobodyHome.string(), {opt.string()}, false, {},
                                        fx.sources());
        const std::string text = r.errors.empty() ? "" : r.errors[0] + "|" + std::string(Uninstall::rawValue(r.failures.at(0).kind));
        return ::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 4;
    });
    ::close(ends[1]);
    char buffer[512] = {};
    // Blocks until the child writes or ends. The parent's copy of the write end is closed by now,
    // so a child that dies early gives end of file instead of a hang.
    const ssize_t n = ::read(ends[0], buffer, sizeof buffer - 1);
    ::close(ends[0]);
    EXPECT_EQ(waitChild(child), 0);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), app + ": Permission denied|permission");
    EXPECT_TRUE(fs::exists(app + "/Tool"));
}

}  // namespace
}  // namespace uninstallRunTest
