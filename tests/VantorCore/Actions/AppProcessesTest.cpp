// Which processes the owner's quit answers may act on: only this user's processes of the
// app's own install root, never this program, its parents or init, whatever a request
// file names.

#include "VantorCore/Actions/AppProcesses.hpp"

#include "Platform/Paths.hpp"
#include "TestApps.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace appProcessesTest {

namespace {

// Starts small real apps, each with its own install root, and checks which of their processes a
// lookup returns, refuses or kills. A lookup takes the root, an optional identifier and a pid, and
// ends in one of three ways: a process, a refusal with a reason, or neither when nothing matches.
// Listing and killing work on the root alone.
AppRoots::Catalogue catalogue() { return AppRoots::Catalogue(AppRoots::Places{}); }

TEST(AppProcesses, AnAppsOwnProcessIsFoundByPidOrByItsIdentifier) {
    TestApp writer("Writer");
    TestApp other("Other");
    const AppRoots::Catalogue apps = catalogue();
    // The start ticks belong to the expected value, so a later holder of the same pid would not
    // compare equal.
    const AppProcesses::Process expected{writer.pid(), writer.startTicks()};

    AppProcesses::Lookup byPid = AppProcesses::find(writer.root(), std::nullopt, writer.pid(), apps);
    EXPECT_EQ(byPid.process, expected);
    EXPECT_FALSE(byPid.refused);
    // No pid, or one that has gone: the app's process with the identifier.
    EXPECT_EQ(AppProcesses::find(writer.root(), writer.id(), 0, apps).process, expected);
    // With neither a pid nor an identifier the lookup finds nothing, even though the app has a
    // running process.
    EXPECT_FALSE(AppProcesses::find(writer.root(), std::nullopt, 0, apps).process);
    EXPECT_FALSE(AppProcesses::find(writer.root(), "another.id", 0, apps).process);

    EXPECT_EQ(AppProcesses::of(writer.root(), apps), std::vector<AppProcesses::Process>{expected});
    // Returns the number of processes killed, here the single one of Writer.
    EXPECT_EQ(AppProcesses::killAll(writer.root(), apps), 1);
    // The status follows the shell's convention for a death by signal: 128 + 9 = 137 for SIGKILL.
    // Reaping also frees the pid for the lookup below.
    EXPECT_EQ(writer.reap(), 128 + SIGKILL);
    EXPECT_TRUE(other.running());
    // Gone: nothing to find, nothing refused.
    AppProcesses::Lookup gone = AppProcesses::find(writer.root(), writer.id(), writer.pid(), apps);
    EXPECT_FALSE(gone.process);
    EXPECT_FALSE(gone.refused);
}

TEST(AppProcesses, ForgedTargetsAreRefusedWithAReason) {
    TestApp writer("Writer");
    TestApp other("Other");
    const AppRoots::Catalogue apps = catalogue();
    const std::int32_t self = static_cast<std::int32_t>(::getpid());
    const std::int32_t parent = static_cast<std::int32_t>(::getppid());
    struct Case {
        const char* what;
        std::string bundlePath;
        std::int32_t pid;
        std::string reason;
    };
    // The first four rows pair a real root with a wrong pid, the last four a real pid with a path
    // that is no install folder.
    const std::vector<Case> cases = {
        {"init", writer.root(), 1, "pid 1 is never signalled"},
        {"this program", writer.root(), self, "is Tavrin Kelvane itself or one of its parents"},
        {"its parent", writer.root(), parent, "is Tavrin Kelvane itself or one of its parents"},
        {"another app's process", writer.root(), other.pid(), "outside " + writer.root()},
        {"the root folder", "/", writer.pid(), "is not an app's install folder"},
        {"/usr", "/usr/", writer.pid(), "is not an app's install folder"},
        {"the home folder", Paths::home().string(), writer.pid(), "is not an app's install folder"},
        {"a relative path", "tmp", writer.pid(), "is not an app's install folder"},
    };
    for (const Case& c : cases) {
        // Writer's true identifier is passed every time, so a refused pid must not fall back to
        // the match by identifier.
        AppProcesses::Lookup found = AppProcesses::find(c.bundlePath, writer.id(), c.pid, apps);
        EXPECT_FALSE(found.process) << c.what;
        ASSERT_TRUE(found.refused) << c.what;
        EXPECT_NE(found.refused->find(c.reason), std::string::npos) << c.what << ": " << *found.refused;
    }
    // Listing has no way to give a reason, so an unacceptable root yields an empty list.
    EXPECT_TRUE(AppProcesses::of("/", apps).empty());
    EXPECT_TRUE(writer.running());
    EXPECT_TRUE(other.running());
}

TEST(AppProcesses, AnotherUsersProcessInsideTheRootIsLeftAlone) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    TestApp theirs("Theirs", TestApp::Kind::quitsOnTerm, 65534);
    const AppRoots::Catalogue apps = catalogue();
    // This part runs as root, which may signal anyone, so the refusal has to come from comparing
    // users and not from a failed kill.
    AppProcesses::Lookup found = AppProcesses::find(theirs.root(), theirs.id(), theirs.pid(), apps);
    EXPECT_FALSE(found.process);
    ASSERT_TRUE(found.refused);
    EXPECT_NE(found.refused->find("not a process of this user"), std::string::npos) << *found.refused;
    EXPECT_TRUE(AppProcesses::of(theirs.root(), apps).empty());
    // Nothing is counted, and the process must survive although it lies inside the given root.
    EXPECT_EQ(AppProcesses::killAll(theirs.root(), apps), 0);
    EXPECT_TRUE(theirs.running());
}

}  // namespace

}  // namespace appProcessesTest
