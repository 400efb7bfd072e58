// What quitting an app means and watching it go.

#include "VantorCore/Actions/QuitPlan.hpp"
#include "VantorCore/Actions/QuitWatch.hpp"

#include "ChildProcess.hpp"
#include "Platform/ProcessSignals.hpp"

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

// Gives a pid whose process has been waited for; until then an ended child would stay behind as a
// zombie that still holds its pid.
pid_t reapedPid() {
    ChildGuard pid = startChild([] { return 0; });
    waitChild(pid);
    return pid;
}

// Polls up to 1000 times with a 1 ms sleep between tries, and gives 0 when the start ticks could
// not be read at all.
std::uint64_t ticksOf(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
        if (auto ticks = ProcessSignals::startTicks(pid)) return *ticks;
        ::usleep(1000);
    }
    return 0;
}

TEST(QuitWatch, AliveMeansTheSameProcessStillRunsWhoeverOwnsIt) {
    const auto self = static_cast<std::int32_t>(::getpid());
    EXPECT_TRUE(QuitWatch::isAlive(self, ticksOf(self)));
    EXPECT_TRUE(QuitWatch::isAlive(1, ticksOf(1)));  // root's, whoever runs the test
    // Another process under the pid (other start ticks) is not the one asked to quit.
    EXPECT_FALSE(QuitWatch::isAlive(self, ticksOf(self) + 1));
    // A reaped pid, 0 and a negative number name no process that could still be running.
    EXPECT_FALSE(QuitWatch::isAlive(reapedPid(), 0));
    EXPECT_FALSE(QuitWatch::isAlive(0, 0));
    EXPECT_FALSE(QuitWatch::isAlive(-1, 0));
}

TEST(QuitWatch, WaitExitTellsAnEndedProcessFromOneThatOutlivesTheLimit) {
    EXPECT_TRUE(QuitWatch::waitExit(0, 0, 5));
    EXPECT_TRUE(QuitWatch::waitExit(-7, 0, 5));
    EXPECT_TRUE(QuitWatch::waitExit(reapedPid(), 0, 5));

    ChildGuard lingering = startChild([] {
        ::pause();
        return 0;
    });
    const std::uint64_t ticks = ticksOf(lingering);
    // The child pauses until a signal arrives, so the 0.3 s limit has to run out.
    EXPECT_FALSE(QuitWatch::waitExit(lingering, ticks, 0.3));
    EXPECT_TRUE(QuitWatch::waitExit(lingering, ticks + 1, 5));  // a pid taken over counts as gone
    ::kill(lingering, SIGKILL);
    waitChild(lingering);

    // Ends (and is reaped) while watched.
    ChildGuard quitting = startChild([] {
        ::usleep(300'000);
        return 0;
    });
    // Read while the child is still in its 300 ms sleep, since the ticks are what identifies the
    // process being watched.
    const std::uint64_t quittingTicks = ticksOf(quitting);
    // This thread is about to block in waitExit, so a second one has to collect the child; the pid
    // is copied into the lambda to keep the guard out of that thread.
    std::thread reaper([pid = quitting.pid()] { waitChild(pid); });
    EXPECT_TRUE(QuitWatch::waitExit(quitting, quittingTicks, 10));
    // A std::thread destroyed while still joinable ends the whole program.
    reaper.join();
}

}  // namespace

}  // namespace quitWatchTest
