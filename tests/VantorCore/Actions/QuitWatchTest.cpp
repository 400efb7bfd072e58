// What quitting an app means and watching it go.

#include "VantorCore/Actions/QuitPlan.hpp"
#include "VantorCore/Actions/QuitWatch.hpp"

#include "ChildProcess.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quitWatchTest {

namespace {

TEST(QuitPlan, OnlyTheSimulatorAtItsStandardPathShutsSimulatorsDown) {
    EXPECT_EQ(QuitPlan::forBundle("/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app"),
              QuitPlan::shutDownSimulators);
    for (const char* other : {"/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app/",
                              "/Applications/Xcode-beta.app/Contents/Developer/Applications/Simulator.app",
                              "/opt/firefox", ""}) {
        EXPECT_EQ(QuitPlan::forBundle(other), QuitPlan::terminateApp) << other;
    }
}

pid_t reapedPid() {
    pid_t pid = startChild([] { return 0; });
    waitChild(pid);
    return pid;
}

TEST(QuitWatch, AliveMeansTheProcessExistsWhoeverOwnsIt) {
    EXPECT_TRUE(QuitWatch::isAlive(static_cast<std::int32_t>(::getpid())));
    EXPECT_TRUE(QuitWatch::isAlive(1));  // root's, whoever runs the test
    EXPECT_FALSE(QuitWatch::isAlive(reapedPid()));
    EXPECT_FALSE(QuitWatch::isAlive(0));
    EXPECT_FALSE(QuitWatch::isAlive(-1));
}

TEST(QuitWatch, WaitExitTellsAnEndedProcessFromOneThatOutlivesTheLimit) {
    EXPECT_TRUE(QuitWatch::waitExit(0, 5));
    EXPECT_TRUE(QuitWatch::waitExit(-7, 5));
    EXPECT_TRUE(QuitWatch::waitExit(reapedPid(), 5));

    pid_t lingering = startChild([] {
        ::pause();
        return 0;
    });
    EXPECT_FALSE(QuitWatch::waitExit(lingering, 0.3));
    ::kill(lingering, SIGKILL);
    waitChild(lingering);

    // Ends (and is reaped) while watched.
    pid_t quitting = startChild([] {
        ::usleep(300'000);
        return 0;
    });
    std::thread reaper([quitting] { waitChild(quitting); });
    EXPECT_TRUE(QuitWatch::waitExit(quitting, 10));
    reaper.join();
}

}  // namespace

}  // namespace quitWatchTest
