/*
 * Lists apps from folders laid out in a scratch home and checks which entries count as apps, what
 * each is told to be, and in which order they come. The listing tests write files, desktop entries
 * and flatpak rows through the fixture, pass root folders and the fixture's sources to
 * installedApps, and look the results up by path. The fixture must exist before the paths are
 * formed, since it also points HOME at the scratch home. Finding one app by a query is tested on a
 * handmade list, and the process test starts real children so that there is something running to
 * find.
 */
#include "VantorCore/Relocation/Uninstall.hpp"

#include "ChildProcess.hpp"
#include "UninstallFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>

namespace uninstallAppsTest {
namespace {

namespace fs = std::filesystem;
using Uninstall::App;

// The map sorts by path, so listing order is lost and a path listed twice would show up once.
// Tests of order therefore read the vector itself.
std::map<std::string, App> byPath(const std::vector<App>& apps) {
    std::map<std::string, App> out;
    for (const App& app : apps) out[app.path] = app;
    return out;
}

TEST(UninstallApps, ListsTheAppsOfEachKindOfRoot) {
    UninstallFixture fx;
    const std::string home = fx.homePath();
    const fs::path apps = fx.home() / "Applications";
    UninstallFixture::file(apps / "Foo-1.2.3.AppImage");
    UninstallFixture::appFolder(apps / "Tool");
    // No program here is named like its folder. The desktop entry below, which starts a program
    // two levels down, is what ties Suite to a name and an identifier, and the app's path is still
    // the Suite folder.
    UninstallFixture::script(apps / "Suite/bin/run", "#!/bin/sh\n");
    fx.entry("org.example.Suite", "Office Suite", home + "/Applications/Suite/bin/run");
    // From here to the link, most entries must stay out of the list: a plain text file, a hidden
    // AppImage, one AppImage left out in spite of its ordinary form, and a link that would show
    // Tool a second time. Utilities/Inner is the exception: an app one folder down is found, while
    // Deeper, two folders down, is not.
    UninstallFixture::file(apps / "Notes.txt");
    UninstallFixture::appFolder(apps / "Utilities/Inner");
    UninstallFixture::appFolder(apps / "Utilities/Deep/Deeper");
    UninstallFixture::file(apps / ".Hidden.AppImage");
    UninstallFixture::file(apps / "tavrin-kelvane-2.0.AppImage");
    fs::create_directory_symlink(apps / "Tool", apps / "ToolLink");
    UninstallFixture::file(fx.home() / ".local/bin/Bar_2.0.AppImage");
    // Being executable is not enough in a bin folder: this script has no AppImage suffix and must
    // not be listed.
    UninstallFixture::script(fx.home() / ".local/bin/plain", "#!/bin/sh\n");
    // The folder gives the flatpak its path, while the name and version come from the row the fake
    // flatpak prints for the same identifier.
    fs::create_directories(fx.home() / ".local/share/flatpak/app/org.example.Flat");
    fx.flatpakList("org.example.Flat\tFlat Viewer\t3.1\tuser\n");

    const std::vector<App> listed = Uninstall::installedApps(
        false, 20, home, {"~/Applications", "~/.local/bin", "~/.local/share/flatpak/app"}, fx.sources());
    const auto found = byPath(listed);
    // These stand in the map's byte order, so that the two vectors can be compared directly: '.'
    // sorts before 'A', which puts the .local paths ahead of Applications.
    const std::vector<std::string> paths{
        home + "/.local/bin/Bar_2.0.AppImage",  home + "/.local/share/flatpak/app/org.example.Flat",
        home + "/Applications/Foo-1.2.3.AppImage", home + "/Applications/Suite",
        home + "/Applications/Tool",            home + "/Applications/Utilities/Inner",
    };
    std::vector<std::string> got;
    for (const auto& [path, app] : found) got.push_back(path);
    EXPECT_EQ(got, paths);

    // Just the suffix is dropped for the name, so the version stays in it. The identifier and the
    // version come from splitting that name, here into Foo and 1.2.3.
    const App& image = found.at(home + "/Applications/Foo-1.2.3.AppImage");
    EXPECT_EQ(image.name, "Foo-1.2.3");
    EXPECT_EQ(image.bundleID, "Foo");
    EXPECT_EQ(image.version, "1.2.3");
    // The last use is told even without measuring, but the size is left empty rather than set to
    // zero.
    EXPECT_TRUE(image.lastUsed);
    EXPECT_FALSE(image.bytes);
    EXPECT_EQ(found.at(home + "/.local/bin/Bar_2.0.AppImage").bundleID, "Bar");
    const App& suite = found.at(home + "/Applications/Suite");
    EXPECT_EQ(suite.name, "Office Suite");
    EXPECT_EQ(suite.bundleID, "org.example.Suite");
    // A folder without a desktop entry gets no identifier, unlike a bare AppImage, whose file name
    // supplies one.
    EXPECT_EQ(found.at(home + "/Applications/Tool").bundleID, std::nullopt);
    const App& flat = found.at(home + "/.local/share/flatpak/app/org.example.Flat");
    EXPECT_EQ(flat.name, "Flat Viewer");
    EXPECT_EQ(flat.version, "3.1");
    EXPECT_EQ(flat.bundleID, "org.example.Flat");

    // Unmeasured, the list comes by name in code-point order.
    std::vector<std::string> names;
    for (const App& app : listed) names.push_back(app.name);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << ::testing::PrintToString(names);
}

TEST(UninstallApps, TakesVersionsFromTheDesktopEntryButNeverItsFormatVersion) {
    UninstallFixture fx;
    const std::string home = fx.homePath();
    const fs::path apps = fx.home() / "Applications";
    // Every entry written here carries Version=1.5, which in a desktop entry is the version of the
    // format. Any app that reports 1.5 has therefore read the wrong key. The fixture's own helper
    // takes no extra keys, hence this one.
    const auto entry = [&](const std::string& id, const std::string& program, const std::string& keys) {
        UninstallFixture::file(fx.entries() / (id + ".desktop"),
                               "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + program + "\nVersion=1.5\n" + keys);
    };
    // Both version keys are present, so this settles which wins: 2.0 is expected and not 9.
    entry("Short", UninstallFixture::appFolder(apps / "Short") + "/Short", "X-CFBundleShortVersionString=2.0\nX-AppImage-Version=9\n");
    entry("Image", UninstallFixture::appFolder(apps / "Image") + "/Image", "X-AppImage-Version=3.1\n");
    entry("Plain", UninstallFixture::appFolder(apps / "Plain") + "/Plain", "");
    // The file name says 1.0 and the entry says 1.1. The entry must win.
    UninstallFixture::script(apps / "Viewer-1.0.AppImage", "#!/bin/sh\n");
    entry("Viewer", (apps / "Viewer-1.0.AppImage").string(), "X-AppImage-Version=1.1\n");
    const auto found = byPath(Uninstall::installedApps(false, 20, home, {"~/Applications"}, fx.sources()));
    EXPECT_EQ(found.at(home + "/Applications/Short").version, "2.0");
    EXPECT_EQ(found.at(home + "/Applications/Image").version, "3.1");
    EXPECT_EQ(found.at(home + "/Applications/Plain").version, std::nullopt);
    EXPECT_EQ(found.at(home + "/Applications/Viewer-1.0.AppImage").version, "1.1");
}

TEST(UninstallApps, MeasuredListsComeLargestFirst) {
    UninstallFixture fx;
    const fs::path apps = fx.home() / "Applications";
    // The sizes are 64, 8 and 8 KiB, so b comes first by size although it is last by name. The tie
    // between the other two falls back to the name, where 'B' sorts before 'a'. The files b and B
    // differ by case alone, so the file system has to tell case apart.
    UninstallFixture::file(apps / "b.AppImage", std::string(64 * 1024, 'x'));
    UninstallFixture::file(apps / "B.AppImage", std::string(8 * 1024, 'x'));
    UninstallFixture::file(apps / "a.AppImage", std::string(8 * 1024, 'x'));
    std::vector<std::string> names;
    for (const App& app : Uninstall::installedApps(true, 20, fx.homePath(), {"~/Applications"}, fx.sources())) {
        names.push_back(app.name);
        EXPECT_TRUE(app.bytes) << app.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"b", "B", "a"}));
}

// The last use of an app is the access time of the program it starts: running it reads
// the program, while listing or measuring the app's folder only reads the folder.
TEST(UninstallApps, LastUseIsWhenTheAppsProgramWasLastReadNotItsFolder) {
    UninstallFixture fx;
    const std::string home = fx.homePath();
    const fs::path opt = fx.home() / ".local/opt";
    // Sets the access time to whole seconds and leaves the modification time as it is. The
    // returned time keeps its fraction, which is why the comparison below allows a difference of
    // one second. For 60 days the time lies 60 * 86400 = 5184000 seconds back.
    const auto accessed = [](const fs::path& path, double daysAgo) {
        const double at = Clock::secondsSince1970(Clock::now()) - daysAgo * 86400;
        const timespec times[2] = {{static_cast<time_t>(at), 0}, {0, UTIME_OMIT}};
        EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
        return at;
    };
    // An app whose desktop entry starts a launcher in its bin folder, beside a program
    // named like the folder that the entry does not start.
    UninstallFixture::appFolder(opt / "FooApp");
    UninstallFixture::script(opt / "FooApp/bin/run", "#!/bin/sh\n");
    fx.entry("org.example.FooApp", "Foo App", (opt / "FooApp/bin/run").string());
    UninstallFixture::appFolder(opt / "Tool");  // no entry: its program is named like it
    UninstallFixture::file(opt / "Viewer-2.0.AppImage", std::string(8 * 1024, 'x'));
    // The flatpak has a bin folder but no program in it, so no last use can be told and the
    // expected value is empty.
    fs::create_directories(fx.home() / ".local/share/flatpak/app/org.example.Flat/current/active/files/bin");

    // Times are set after everything is written, so that the setup cannot disturb them. Each wrong
    // source has its own age: for FooApp, 20 days would mean the program named like the folder was
    // taken, and 3 days the folder itself. The right answer is 60.
    const double launcher = accessed(opt / "FooApp/bin/run", 60);
    accessed(opt / "FooApp/FooApp", 20);
    const double tool = accessed(opt / "Tool/Tool", 45);
    const double image = accessed(opt / "Viewer-2.0.AppImage", 30);
    for (const char* folder : {"FooApp", "Tool"}) accessed(opt / folder, 3);
    accessed(fx.home() / ".local/share/flatpak/app/org.example.Flat", 3);

    // Twice measured: the first measurement lists every folder, which may move their
    // access times, and must not move what the second listing tells.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto found = byPath(Uninstall::installedApps(
            true, 20, home, {"~/.local/opt", "~/.local/share/flatpak/app"}, fx.sources()));
        const struct {
            std::string path;
            std::optional<double> lastUsed;
        } cases[] = {
            {home + "/.local/opt/FooApp", launcher},
            {home + "/.local/opt/Tool", tool},
            {home + "/.local/opt/Viewer-2.0.AppImage", image},
            {home + "/.local/share/flatpak/app/org.example.Flat", std::nullopt},
        };
        for (const auto& c : cases) {
            // These checks stop the test at once, because the lookup would throw on a missing path
            // and the comparison further down reads the optional's value.
            ASSERT_TRUE(found.contains(c.path)) << c.path;
            const App& app = found.at(c.path);
            EXPECT_TRUE(app.bytes) << c.path;
            ASSERT_EQ(app.lastUsed.has_value(), c.lastUsed.has_value()) << c.path;
            if (c.lastUsed) {
                EXPECT_NEAR(Clock::secondsSince1970(*app.lastUsed), *c.lastUsed, 1.0) << c.path;
            }
        }
    }
}

TEST(UninstallApps, FindsOneAppByPathIdentifierOrName) {
    const std::vector<App> apps{
        {"Foo", "/opt/Foo", std::string("org.example.Foo"), {}, {}, {}, false},
        {"Bar", "/home/u/Applications/Bar.AppImage", std::string("Bar"), {}, {}, {}, false},
        {"Twin", "/opt/a/Twin", {}, {}, {}, {}, false},
        {"twin", "/opt/b/Twin", {}, {}, {}, {}, false},
        {"Телеграм", "/opt/Telegram", std::string("org.example.Телеграм"), {}, {}, {}, false},
    };
    // A query matches whole names, identifiers or paths, with blanks around it trimmed and letter
    // case ignored, and it may carry an .AppImage or .desktop suffix. "Twin" finds nothing because
    // two apps answer to it, so the choice would be a guess. A mere beginning such as "Fo" and the
    // empty query find nothing either.
    const struct {
        std::string query;
        std::optional<std::string> path;
    } cases[] = {
        {"/opt/Foo", "/opt/Foo"},
        {" \tORG.EXAMPLE.foo\t ", "/opt/Foo"},
        {"foo", "/opt/Foo"},
        {"Bar.AppImage", "/home/u/Applications/Bar.AppImage"},
        {"bar", "/home/u/Applications/Bar.AppImage"},
        // Names in other scripts ignore letter case as Latin ones do.
        {"телеграм", "/opt/Telegram"},
        {"ТЕЛЕГРАМ.desktop", "/opt/Telegram"},
        {"ORG.EXAMPLE.телеграм", "/opt/Telegram"},
        {"Twin", std::nullopt},
        {"Fo", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<App> found = Uninstall::find(c.query, apps);
        EXPECT_EQ(found ? std::optional<std::string>(found->path) : std::nullopt, c.path) << c.query;
    }
}

TEST(UninstallApps, TellsTheProcessesThatRunFromAnApp) {
    UninstallFixture fx;
    const fs::path apps = fx.home() / "Applications";
    // This file holds just text and is never started. Its child runs the system's sleep with
    // APPIMAGE set to this path, so the match has to come from the process's environment.
    const std::string image = UninstallFixture::file(apps / "Runner.AppImage");
    fs::create_directories(apps / "Sleeper/bin");
    // A copy of a real program makes the child's executable lie inside the app folder, which is
    // the other way a process is tied to an app. Idle is the counterexample with nothing running.
    fs::copy_file("/bin/sleep", apps / "Sleeper/bin/Sleeper");
    UninstallFixture::appFolder(apps / "Idle");

    ChildGuard fromImage = startChild([&] {
        ::setenv("APPIMAGE", image.c_str(), 1);
        ::execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
        // Reached only if execl fails, since on success it does not return.
        return 1;
    });
    const std::string program = (apps / "Sleeper/bin/Sleeper").string();
    ChildGuard fromFolder = startChild([&] {
        ::execl(program.c_str(), "Sleeper", "300", static_cast<char*>(nullptr));
        return 1;
    });
    // The process table holds the two children and this test: going through a loaded
    // machine's whole table may outlast the listing's time bound before it reaches them.
    const fs::path table = fx.home().parent_path() / "proc";
    fs::create_directories(table);
    for (pid_t pid : {fromImage.pid(), fromFolder.pid(), ::getpid()})
        fs::create_directory_symlink("/proc/" + std::to_string(pid), table / std::to_string(pid));
    Uninstall::Sources sources = fx.sources();
    sources.procRoot = table.string();
    const auto runningFrom = [&](const fs::path& app) { return Uninstall::processes(app.string(), sources.procRoot); };
    // Both have started their programs once the table shows them running from the apps.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A child that never appears ends the wait after 60 seconds, and the checks below then fail
    // instead of the test hanging.
    while ((runningFrom(image).empty() || runningFrom(apps / "Sleeper").empty()) && std::chrono::steady_clock::now() < until)
        ::usleep(20000);

    // Comparing the whole list also shows that neither app is credited with the other's process or
    // with the test's own.
    EXPECT_EQ(runningFrom(image), std::vector<std::int32_t>{fromImage});
    EXPECT_EQ(runningFrom(apps / "Sleeper"), std::vector<std::int32_t>{fromFolder});
    EXPECT_TRUE(runningFrom(apps / "Idle").empty());
    const auto found = byPath(Uninstall::installedApps(false, 20, fx.homePath(), {"~/Applications"}, sources));
    EXPECT_TRUE(found.at(image).running);
    EXPECT_TRUE(found.at((apps / "Sleeper").string()).running);
    EXPECT_FALSE(found.at((apps / "Idle").string()).running);

    ::kill(fromImage, SIGKILL);
    ::kill(fromFolder, SIGKILL);
    waitChild(fromImage);
    waitChild(fromFolder);
}

TEST(UninstallApps, SplitsABareAppImageNameAtItsVersion) {
    UninstallFixture fx;
    const fs::path apps = fx.home() / "Applications";
    // The version starts after a hyphen or underscore, and the suffix is matched in either case.
    // The digits in "x86_64" are no version, so that name stays whole. "1.2" has nothing in front
    // of its version, so it serves as both identifier and version.
    const struct {
        std::string file;
        std::string id;
        std::optional<std::string> version;
    } cases[] = {
        {"Obsidian-1.4.16.AppImage", "Obsidian", "1.4.16"},
        {"krita_5.2.appimage", "krita", "5.2"},
        {"Tool.x86_64.AppImage", "Tool.x86_64", std::nullopt},
        {"1.2.AppImage", "1.2", "1.2"},
    };
    for (const auto& c : cases) UninstallFixture::file(apps / c.file);
    const auto found = byPath(Uninstall::installedApps(false, 20, fx.homePath(), {"~/Applications"}, fx.sources()));
    for (const auto& c : cases) {
        const App& app = found.at((apps / c.file).string());
        EXPECT_EQ(app.bundleID, c.id) << c.file;
        EXPECT_EQ(app.version, c.version) << c.file;
    }
}

}  // namespace
}  // namespace uninstallAppsTest
