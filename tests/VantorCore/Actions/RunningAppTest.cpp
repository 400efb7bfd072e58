// Asking an app to quit: SIGTERM to its main process, only while it is the same process
// and this user's.

#include "VantorCore/Actions/RunningApp.hpp"

#include "Platform/ProcFs.hpp"
#include "Platform/ProcessSignals.hpp"

#include "ChildProcess.hpp"

#include <gtest/gtest.h>

namespace runningAppTest {

namespace {

pid_t sleeper() {
    return startChild([] {
        ::pause();
        return 0;
    });
}

// Tries up to 100 times, 1 ms apart, and falls back to 0 when no start ticks can be read.
std::uint64_t ticksOf(pid_t pid) {
    for (int i = 0; i < 100; ++i) {
        if (auto ticks = ProcessSignals::startTicks(pid)) return *ticks;
        ::usleep(1000);
    }
    return 0;
}

TEST(RunningApp, TerminateSendsSigtermToTheSameProcessOnly) {
    pid_t app = sleeper();
    const std::uint64_t ticks = ticksOf(app);
    EXPECT_FALSE(RunningApp::terminate(app, ticks + 1));  // a reused pid
    // The refused call must also have left the child running.
    EXPECT_TRUE(ProcessSignals::alive(app, ticks));
    EXPECT_TRUE(RunningApp::terminate(app, ticks));
    // 128 + SIGTERM is 143, the shell's way of reporting a death by signal, so the child did not
    // simply return 0.
    EXPECT_EQ(waitChild(app), 128 + SIGTERM);
}

TEST(RunningApp, NeverThisProcessInitOrAnotherUsersApp) {
    // The real start ticks are passed here and for pid 1, so the refusal comes from the pid and
    // not from a mismatch.
    EXPECT_FALSE(RunningApp::terminate(static_cast<std::int32_t>(::getpid()), ticksOf(::getpid())));
    EXPECT_FALSE(RunningApp::terminate(1, ticksOf(1)));
    EXPECT_FALSE(RunningApp::terminate(0, 0));
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    ChildGuard other = startChild([] {
        // A child that could not change its user ends instead of staying on as this user's
        // process.
        if (::setuid(65534) != 0) return 1;
        ::pause();
        return 0;
    });
    const std::uint64_t ticks = ticksOf(other);
    // Wait until the switch of user has happened.
    for (int i = 0; i < 1000; ++i) {
        auto status = ProcFs::status(ProcFs::defaultRoot, other);
        // Until setuid takes effect the child still belongs to the user running the test, and
        // terminate would be entitled to signal it.
        if (status && status->effectiveUid == 65534u) break;
        ::usleep(1000);
    }
    EXPECT_FALSE(RunningApp::terminate(other, ticks));
    EXPECT_TRUE(ProcessSignals::alive(other, ticks));
    ::kill(other, SIGKILL);
    waitChild(other);
}

}  // namespace

}  // namespace runningAppTest
