/*
 * Checks three finders that only list paths: old installers, build folders of idle projects, and
 * folders of unavailable simulator devices. Each test builds a small tree in a scratch home, gives
 * entries an age where it matters, and compares the finder's list with the paths it kept while
 * building. Much of each tree is there to be left out: recent files, links, places outside the
 * home. Expected lists are in path order, so the order of results counts too.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "../Actions/FakeProgram.hpp"
#include "CleanupFixture.hpp"

#include <gtest/gtest.h>

namespace cleanupInstallersTest {
namespace {

using Strings = std::vector<std::string>;
// Ages are in seconds, so 2 * day means 172,800 seconds before now.
constexpr double day = CleanupFixture::day;

TEST(CleanupInstallers, FindsOldInstallersInDownloadsDesktopAndTheDesktopsOwnFolders) {
    CleanupFixture fx;
    const auto home = fx.home();
    // The upper-case ending shows that case does not matter in file extensions.
    const std::string disk = fx.file(home / "Downloads/Tool.DMG", 2 * day);
    fx.file(home / "Downloads/fresh.dmg", 2 * 3600);
    fx.file(home / "Downloads/notes.txt", 9 * day);
    std::filesystem::create_symlink(disk, home / "Downloads/linked.pkg");
    // A package may be a folder; it is listed as one entry.
    const std::string folderPkg = fx.folder(home / "Downloads/Bundle.mpkg", 3 * day);
    const std::string deb = fx.file(home / "Desktop/app_1.0_amd64.deb", 5 * day);
    const std::string rpm = fx.file(home / "Schreibtisch/tool.rpm", 5 * day);
    // Old enough and an installer, but outside the home, so it stays unlisted even though the
    // settings below name its folder as the download folder.
    fx.file(fx.root() / "outside/old.iso", 5 * day);
    // $HOME is expanded, which adds Schreibtisch to the search; the plain Desktop and Downloads
    // folders are still searched beside it.
    fx.file(home / ".config/user-dirs.dirs", 0,
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"" + (fx.root() / "outside").string() + "\"\n");

    EXPECT_EQ(Cleanup::oldInstallers(Clock::now()), (Strings{deb, folderPkg, disk, rpm}));
}

TEST(CleanupInstallers, ALinkedDownloadsFolderGivesNothing) {
    CleanupFixture fx;
    fx.file(fx.root() / "elsewhere/old.dmg", 5 * day);
    std::filesystem::create_directory_symlink(fx.root() / "elsewhere", fx.home() / "Downloads");
    EXPECT_TRUE(Cleanup::oldInstallers(Clock::now()).empty());
}

TEST(CleanupBuildFolders, FindsIdleProjectsOnceAndNotTooDeep) {
    CleanupFixture fx;
    const auto projects = fx.home() / "Projects";
    // Ages are set from the inside out, because creating an entry renews the modification time of
    // the folder holding it. The project comes last, after its marker file; set earlier, it would
    // look as if it had changed just now.
    const auto idle = [&](const std::filesystem::path& project, const std::string& build, const std::string& marker) {
        fx.file(project / build / "dep/index.js", 8 * day);
        fx.setAge(project / build / "dep", 8 * day);
        fx.setAge(project / build, 8 * day);
        fx.file(project / marker, 8 * day);
        fx.setAge(project, 8 * day);
        return (project / build).string();
    };
    const std::string web = idle(projects / "web", "node_modules", "package.json");
    const std::string swift = idle(projects / "group/pkg", ".build", "Package.swift");
    idle(projects / "touched", "node_modules", "package.json");
    // One file changed an hour ago is enough to keep the project out, and creating it renews the
    // project folder's time as well.
    fx.file(projects / "touched/README.md", 3600);
    idle(projects / "inner", "node_modules", "package.json");
    // Here the recent change is inside the build folder itself, which also rules the project out.
    fx.file(projects / "inner/node_modules/.package-lock.json", 3600);
    idle(projects / "no-marker", "node_modules", "README");
    idle(projects / "a/b/c/d/e/f", "node_modules", "package.json");  // depth 6
    // Level 5 is the deepest one searched. This call has to follow the one for level 6, which
    // creates a folder inside e and so renews its time.
    const std::string level5 = idle(projects / "a/b/c/d/e", "node_modules", "package.json");
    idle(projects / ".hidden", "node_modules", "package.json");
    idle(projects / "App.app", "node_modules", "package.json");
    idle(fx.root() / "elsewhere", "node_modules", "package.json");
    // The project behind the link is idle and has its marker, but links are not followed.
    std::filesystem::create_directory_symlink(fx.root() / "elsewhere", projects / "linked");

    // One root in three spellings still gives each project once, and a root that does not exist
    // adds nothing.
    const Strings found =
        Cleanup::projectBuildFolders({"~/Projects", projects.string(), "~/Projects/", "~/Missing"}, Clock::now());
    EXPECT_EQ(found, (Strings{level5, swift, web}));
}

TEST(CleanupBuildFolders, ARootThatIsALinkIsRefused) {
    CleanupFixture fx;
    fx.file(fx.root() / "real/p/node_modules/x", 9 * day);
    fx.file(fx.root() / "real/p/package.json", 9 * day);
    fx.setAge(fx.root() / "real/p/node_modules", 9 * day);
    fx.setAge(fx.root() / "real/p", 9 * day);
    std::filesystem::create_directory_symlink(fx.root() / "real", fx.home() / "Code");
    EXPECT_TRUE(Cleanup::projectBuildFolders({"~/Code"}, Clock::now()).empty());
    // Named directly, without the link, the folder gives nothing either; it lies outside the home.
    EXPECT_EQ(Cleanup::projectBuildFolders({(fx.root() / "real").string()}, Clock::now()), Strings{});
}

TEST(CleanupSimulatorDevices, ListsTheFoldersOfUnavailableDevices) {
    CleanupFixture fx;
    TestFolder tools;
    const auto devices = fx.home() / "Library/Developer/CoreSimulator/Devices";
    const std::string gone = fx.folder(devices / "AAAA");
    std::filesystem::create_directories(devices / "AAAA/data");
    const std::string log = (tools.path() / "calls").string();
    // Only AAAA qualifies, and the result is the folder above its data path. BBBB has no folder on
    // disk, CCCC gives no path, and DDDD points outside the devices folder.
    const std::string listing = R"({"devices":{"com.apple.CoreSimulator.SimRuntime.iOS-16-4":[)"
                                R"({"udid":"AAAA","dataPath":")" + devices.string() + R"(/AAAA/data"},)"
                                R"({"udid":"BBBB","dataPath":")" + devices.string() + R"(/BBBB/data"},)"
                                R"({"udid":"CCCC"},)"
                                R"({"udid":"DDDD","dataPath":"/etc/data"}]}})";
    // The quoted EOF keeps the shell from expanding anything in the JSON.
    fakeProgram(tools.path(), "xcrun", "echo \"$@\" >> " + log + "\ncat <<'EOF'\n" + listing + "\nEOF");
    // Copied into a string before setenv, which may invalidate the pointer from getenv. The old
    // value stays at the end of PATH, since the script itself needs cat.
    const std::string path = ::getenv("PATH");
    ::setenv("PATH", (tools.path().string() + ":" + path).c_str(), 1);

    EXPECT_EQ(Cleanup::unavailableSimulatorFolders(), Strings{gone});
    std::ifstream calls(log);
    std::string line;
    std::getline(calls, line);
    EXPECT_EQ(line, "simctl list devices unavailable -j");

    std::filesystem::remove_all(fx.home() / "Library");
    // With the old log gone, a new one could only come from another run of xcrun.
    std::filesystem::remove(log);
    EXPECT_TRUE(Cleanup::unavailableSimulatorFolders().empty());
    EXPECT_FALSE(std::filesystem::exists(log)) << "nothing is run without the devices folder";
}

TEST(CleanupSimulatorDevices, NothingWithoutTheSimulatorTool) {
    CleanupFixture fx;
    TestFolder empty;
    // The devices folder exists, so the empty result comes from xcrun not being found on a PATH
    // that holds one empty folder.
    std::filesystem::create_directories(fx.home() / "Library/Developer/CoreSimulator/Devices/AAAA");
    ::setenv("PATH", empty.path().c_str(), 1);
    EXPECT_TRUE(Cleanup::unavailableSimulatorFolders().empty());
}

}  // namespace
}  // namespace cleanupInstallersTest
