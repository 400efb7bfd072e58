#include "ChildProcess.hpp"

#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace processTreeTest {

TEST(ProcessTree, ParsesTheListersLinesAndSkipsOthers) {
    const std::string text = "  123    1\n"
                             "abc 1\n"
                             "7 8 9\n"
                             "\n"
                             "44 2147483648\n"
                             "-5 3\n"
                             "123 4\n";
    EXPECT_EQ(JobQueue::parseParentTable(text), (JobQueue::ParentTable{{123, 4}, {-5, 3}}));
}

TEST(ProcessTree, TheTreeIsBreadthFirstFromTheRoot) {
    // H → C → G, H → D; 9 elsewhere; an entry listed before its parent is still found.
    const JobQueue::ParentTable table{{2, 50}, {9, 1}, {50, 100}, {60, 100}, {100, 1}, {3, 2}};
    EXPECT_EQ(JobQueue::processTree(100, table), (std::vector<std::int32_t>{100, 50, 60, 2, 3}));
    EXPECT_EQ(JobQueue::processTree(7, table), (std::vector<std::int32_t>{7}));
    // A loop in the table ends the walk.
    EXPECT_EQ(JobQueue::processTree(1, {{1, 2}, {2, 1}}), (std::vector<std::int32_t>{1, 2}));
}

TEST(ProcessTree, TerminateSendsTermDeepestFirstThenCont) {
    std::vector<std::pair<std::int32_t, int>> sent;
    auto record = [&](std::int32_t pid, std::uint64_t, int signal) { sent.emplace_back(pid, signal); };
    JobQueue::terminate({100, 50, 7}, {11, 12, 13}, record);
    EXPECT_EQ(sent, (std::vector<std::pair<std::int32_t, int>>{
                        {7, SIGTERM}, {50, SIGTERM}, {100, SIGTERM}, {100, SIGCONT}, {50, SIGCONT}, {7, SIGCONT}}));

    // Pid 1 and below, the caller itself and unknown start ticks are spared.
    sent.clear();
    JobQueue::terminate({1, 0, static_cast<std::int32_t>(::getpid()), 40, 41}, {5, 5, 5, 0, 5}, record);
    EXPECT_EQ(sent, (std::vector<std::pair<std::int32_t, int>>{{41, SIGTERM}, {41, SIGCONT}}));
}

TEST(ProcessTree, ARealTreeIsFoundAndEnded) {
    // The child starts a grandchild, and both stop themselves to show TERM still ends them.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    ChildGuard child = startChild([&] {
        pid_t grandchild = startChild([&] {
            ::raise(SIGSTOP);
            ::pause();
            return 0;
        });
        if (::write(ready[1], &grandchild, sizeof grandchild) != sizeof grandchild) return 1;
        ::pause();
        return 0;
    });
    pid_t grandchild = 0;
    ASSERT_EQ(::read(ready[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
    ::close(ready[0]);
    ::close(ready[1]);
    ChildGuard endsGrandchild = grandchild;

    std::vector<std::int32_t> tree = JobQueue::processTree(child, JobQueue::parentTable());
    ASSERT_EQ(tree, (std::vector<std::int32_t>{child, grandchild}));
    std::vector<std::uint64_t> ticks{*ProcessSignals::startTicks(child), *ProcessSignals::startTicks(grandchild)};
    JobQueue::terminate(tree, ticks);
    EXPECT_EQ(waitChild(child), 128 + SIGTERM);
    // The grandchild is the child's, reparented when it ended: wait for it to be gone.
    for (int i = 0; i < 30000 && ProcessSignals::startTicks(grandchild); ++i) ::usleep(2000);
    EXPECT_FALSE(ProcessSignals::alive(grandchild, ticks[1]));
}

TEST(ProcessTree, PsAnswersItsOutputOrNothingAtTheTimeOut) {
    std::optional<std::string> own = JobQueue::ps({"-o", "pid=", "-p", std::to_string(::getpid())}, 10);
    ASSERT_TRUE(own.has_value());
    EXPECT_NE(own->find(std::to_string(::getpid())), std::string::npos);

    EXPECT_EQ(JobQueue::ps({"-axo", "pid=,ppid="}, 0.000001), std::nullopt);
    // Nothing is left behind: no child of this process remains, not even a zombie.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

}  // namespace processTreeTest
