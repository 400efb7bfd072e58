/*
 * Checks JobQueue::stop against real processes: it must end a running job's whole process tree,
 * and must signal nothing when the ticket gives no ground for it. The first test builds a tree of
 * three processes in which one ignores TERM, then measures that this one lives until the grace is
 * over. The second keeps one bystander process alive through a series of tickets that must not
 * lead to a signal. Processes are named by pid together with start ticks, so a reused pid is not
 * mistaken for the old process.
 */
#include "ChildProcess.hpp"
#include "QueueTickets.hpp"

#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <unistd.h>

namespace queueStopTest {
using namespace queuetest;

namespace {

// A holder with a child that ignores TERM and a grandchild that does not; the holder
// reports both pids and then waits.
struct JobTree {
    // The zeros mean not started. The destructor skips them, and the test checks the grandchild to
    // learn whether the setup worked.
    pid_t holder = 0, child = 0, grandchild = 0;
    std::uint64_t childTicks = 0, grandchildTicks = 0;

    JobTree() {
        int pids[2];
        if (::pipe(pids) != 0) return;
        holder = startChild([&] {
            pid_t c = startChild([&] {
                ::signal(SIGTERM, SIG_IGN);
                // An ignored signal stays ignored in a forked child, so the grandchild has to
                // restore the default itself or TERM would not end it either.
                pid_t g = startChild([] {
                    ::signal(SIGTERM, SIG_DFL);
                    ::pause();
                    return 0;
                });
                // Both pids go out in one small write, which a pipe keeps in one piece. It comes
                // after TERM was set to be ignored, so the tree cannot be stopped before that is
                // in place.
                pid_t both[2] = {::getpid(), g};
                if (::write(pids[1], both, sizeof both) != sizeof both) return 1;
                ::pause();
                return 0;
            });
            ::pause();
            return c > 0 ? 0 : 1;
        });
        pid_t both[2] = {0, 0};
        // Blocks until the child has reported, which is also the sign that the tree stands.
        if (::read(pids[0], both, sizeof both) != sizeof both) return;
        ::close(pids[0]);
        ::close(pids[1]);
        child = both[0];
        grandchild = both[1];
        // Taken while the processes are still alive; once they have ended, the ticks could not be
        // read for the later comparison.
        childTicks = ProcessSignals::startTicks(child).value_or(0);
        grandchildTicks = ProcessSignals::startTicks(grandchild).value_or(0);
    }
    ~JobTree() {
        for (pid_t pid : {grandchild, child, holder}) {
            // The guard matters: kill with pid 0 would hit the test's own process group, and 1 is
            // the system's first process.
            if (pid > 1) ::kill(pid, SIGKILL);
        }
        // Only the holder is a direct child of the test, so only it can be waited for here.
        if (holder > 0) waitChild(holder);
    }
};

// Waits up to `seconds` for the process to be gone (or a zombie).
bool endsWithin(pid_t pid, std::uint64_t ticks, double seconds) {
    // Two hundred rounds of 5 milliseconds make up one second, so 30 seconds allow 6000 looks.
    for (int i = 0; i < seconds * 200; ++i) {
        if (!ProcessSignals::alive(pid, ticks)) return true;
        ::usleep(5000);
    }
    return false;
}

QueueTicket runningCommandOf(pid_t holder) {
    QueueTicket t = running("J", 30);
    t.holder = holder;
    // Without this mark, stop() removes the ticket but leaves the process alone.
    t.runsCommand = true;
    return t;
}

}  // namespace

TEST(QueueStop, TheJobsTreeEndsAndWhatIgnoresTermIsKilledAfterTheGrace) {
    freshQueue();
    JobTree tree;
    ASSERT_GT(tree.grandchild, 0);
    storeTickets({runningCommandOf(tree.holder), waiting("W")});

    // Taken before the call, so the measured time can only be longer than the real one and never
    // falls short of the grace by itself.
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_TRUE(JobQueue::stop("J", 0.5, at(base)));
    // The waiting ticket must stay; only the stopped job leaves the queue, with a record of its
    // own.
    EXPECT_EQ(ids(JobQueue::load()), (std::vector<std::string>{"W"}));
    ASSERT_EQ(JobQueue::history(at(base)).size(), 1u);
    EXPECT_EQ(JobQueue::history(at(base))[0].result, QueueRecord::Result::removed);

    // The shell's way of saying that a process died from a signal: the holder went down on TERM
    // and did not need the later kill.
    EXPECT_EQ(waitChild(tree.holder), 128 + SIGTERM);
    // The holder has been waited for and its pid is free again, so the destructor must not signal
    // or wait for it.
    tree.holder = 0;
    EXPECT_TRUE(endsWithin(tree.grandchild, tree.grandchildTicks, 30));
    // What ignores TERM ends once the grace is over, and is seen ending no sooner than that
    // however late this test looks.
    EXPECT_TRUE(endsWithin(tree.child, tree.childTicks, 30)) << "still running after the grace";
    EXPECT_GE(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(500)) << "killed before the grace";
}

TEST(QueueStop, NothingIsSignalledWithoutACommandOrForAnotherProcess) {
    // Takes no step against TERM, so a signal sent by mistake in any of the cases below would end
    // it and show in the last check.
    ChildGuard holder = startChild([] {
        ::pause();
        return 0;
    });
    const std::uint64_t ticks = *ProcessSignals::startTicks(holder);

    freshQueue();
    QueueTicket noCommand = runningCommandOf(holder);
    noCommand.runsCommand.reset();
    storeTickets({noCommand});
    // The answer is true because the ticket was running and is now removed, not because a process
    // was ended.
    EXPECT_TRUE(JobQueue::stop("J", 0, at(base)));
    EXPECT_TRUE(JobQueue::load().empty());

    freshQueue();
    QueueTicket reused = runningCommandOf(holder);
    reused.holderStart = ticks + 1;  // the pid is another process's by now
    storeTickets({reused});
    EXPECT_TRUE(JobQueue::stop("J", 0, at(base)));

    // These pids must never be signalled as a job's holder: 0 stands for the caller's own process
    // group and 1 for the first process. The ticket still goes and leaves its record.
    for (std::int32_t low : {0, 1}) {
        freshQueue();
        QueueTicket t = runningCommandOf(holder);
        t.holder = low;
        storeTickets({t});
        EXPECT_TRUE(JobQueue::stop("J", 0, at(base)));
        EXPECT_EQ(JobQueue::history(at(base)).size(), 1u);
    }

    freshQueue();
    QueueTicket waitingOne = runningCommandOf(holder);
    // Stopping is for running jobs only. A waiting ticket gives false and stays in the queue, as
    // does an id that is not there.
    waitingOne.state = QueueTicket::State::waiting;
    storeTickets({waitingOne});
    EXPECT_FALSE(JobQueue::stop("J", 0, at(base)));
    EXPECT_EQ(JobQueue::load().size(), 1u);
    EXPECT_FALSE(JobQueue::stop("unknown", 0, at(base)));

    ::usleep(100'000);
    // The short sleep before this gives a stray signal time to take effect, so the check does not
    // pass merely by being early.
    EXPECT_TRUE(ProcessSignals::alive(holder, ticks));
    ::kill(holder, SIGKILL);
    waitChild(holder);
}

}  // namespace queueStopTest
