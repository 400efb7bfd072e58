/*
 * Runs ProcessSignals against real child processes. A start-tick value read from a live child must
 * be handed back for a signal to reach it; a wrong value, a zombie, a reaped child or a pid of 1
 * or less gets none. The order of steps matters, since the child's pid stays reserved for it only
 * until waitpid or waitChild reaps it.
 */
#include "ChildProcess.hpp"
#include "Platform/ProcessSignals.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ProcessSignals, SignalsTheProcessOnlyWhileItHasTheStartTicksGiven) {
    ChildGuard child = startChild([] {
        ::pause();
        return 0;
    });
    auto ticks = ProcessSignals::startTicks(child);
    ASSERT_TRUE(ticks);
    EXPECT_TRUE(ProcessSignals::alive(child, *ticks));
    EXPECT_EQ(ProcessSignals::owner(child), ::getuid());

    // Another start time: the same pid is a different process and is spared.
    EXPECT_EQ(ProcessSignals::send(child, *ticks + 1, SIGKILL), ProcessSignals::Outcome::gone);
    EXPECT_TRUE(ProcessSignals::alive(child, *ticks));

    EXPECT_EQ(ProcessSignals::send(child, *ticks, SIGTERM), ProcessSignals::Outcome::sent);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);

    // Reaped above, the child has no process entry left for the old ticks to match.
    EXPECT_EQ(ProcessSignals::send(child, *ticks, SIGTERM), ProcessSignals::Outcome::gone);
    EXPECT_FALSE(ProcessSignals::startTicks(child));
}

TEST(ProcessSignals, AZombieIsGoneAndLowPidsAreNeverSignalled) {
    ChildGuard child = startChild([] { return 0; });
    // Waits for it to end and leaves it unreaped: a zombie.
    siginfo_t exited{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &exited, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(ProcessSignals::startTicks(child));
    waitChild(child);

    // Pid 1's ticks may be unreadable, so the refusal is checked only with real ones.
    auto init = ProcessSignals::startTicks(1);
    if (init) {
        EXPECT_EQ(ProcessSignals::send(1, *init, 0), ProcessSignals::Outcome::failed);
    }
    // To kill(), 0 means the caller's own process group and -1 every process it may signal, so
    // neither may pass as a pid.
    EXPECT_EQ(ProcessSignals::send(0, 0, 0), ProcessSignals::Outcome::failed);
    EXPECT_EQ(ProcessSignals::send(-1, 0, 0), ProcessSignals::Outcome::failed);
}

}  // namespace
