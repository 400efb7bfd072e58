#include "VantorCore/Queue/JobProbe.hpp"

#include "ChildProcess.hpp"
#include "LiveProcesses.hpp"
#include "Platform/ProcessSignals.hpp"
#include "Platform/TextFile.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sys/prctl.h>

namespace jobProbeEndTest {
namespace {

std::uint64_t ticksOf(pid_t pid) { return ProcessSignals::startTicks(pid).value_or(0); }

// True when SIGTERM waits in the process-wide pending set of `pid`.
bool termPending(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = ::fopen(path.c_str(), "re");
    if (!f) return false;
    char line[256];
    bool pending = false;
    while (::fgets(line, sizeof line, f)) {
        unsigned long long mask = 0;
        if (::sscanf(line, "ShdPnd: %llx", &mask) == 1) pending = (mask >> (SIGTERM - 1)) & 1;
    }
    ::fclose(f);
    return pending;
}

void writePid(int fd) {
    pid_t self = ::getpid();
    if (::write(fd, &self, sizeof self) != sizeof self) ::_exit(3);
}

pid_t readPid(int fd) {
    pid_t pid = 0;
    return ::read(fd, &pid, sizeof pid) == sizeof pid ? pid : -1;
}

// One member of a test tree, named by what it does.
struct Member {
    char role;
    pid_t pid;
};

void announce(int fd, char role) {
    Member m{role, ::getpid()};
    if (::write(fd, &m, sizeof m) != sizeof m) ::_exit(3);
}

sigset_t termOnly() {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    return term;
}

// Every child of this process that ends within `seconds`, pid to exit status (or 128 +
// the signal).
std::map<pid_t, int> reapAll(double seconds) {
    std::map<pid_t, int> ended;
    waitUntil([&] {
        int status = 0;
        pid_t pid;
        while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
            ended[pid] = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
        }
        return pid < 0;  // no children left
    }, seconds);
    return ended;
}

// A job tree: the root (default SIGTERM) has two children. The watcher blocks SIGTERM,
// starts the leaf (which keeps it blocked, so only SIGKILL ends it) and watches: once
// its own SIGTERM is pending it looks whether the leaf's already is, and reports that.
// The sleeper acts on SIGTERM by exiting 0, and is stopped before the tree is ended.
// All of it runs in a child of the test that adopts orphans, so every process of the
// tree can be reaped and its end seen. Exit 0 when all went as it should.
int endATreeAndWatch() {
    ::setpgid(0, 0);
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 10;
    int members[2], report[2];
    if (::pipe(members) != 0 || ::pipe(report) != 0) return 11;
    const sigset_t term = termOnly();
    pid_t root = ::fork();
    if (root == 0) {
        if (::fork() == 0) {
            ::sigprocmask(SIG_BLOCK, &term, nullptr);
            pid_t leaf = ::fork();
            if (leaf == 0) {
                announce(members[1], 'l');
                pauseForever();
            }
            announce(members[1], 'w');
            // Own SIGTERM first, then the leaf's: both stay pending once sent, so a leaf
            // without it here was signalled after this process.
            while (!termPending(::getpid())) {
            }
            char seen = termPending(leaf) ? 'Y' : 'N';
            if (::write(report[1], &seen, 1) != 1) ::_exit(4);
            ::_exit(0);
        }
        if (::fork() == 0) {
            ::sigprocmask(SIG_BLOCK, &term, nullptr);
            announce(members[1], 's');
            int got = 0;
            ::sigwait(&term, &got);
            ::_exit(0);
        }
        pauseForever();
    }
    std::map<char, pid_t> pid;
    for (int i = 0; i < 3; ++i) {
        Member m{};
        if (::read(members[0], &m, sizeof m) != sizeof m) return 12;
        pid[m.role] = m.pid;
    }
    ::kill(pid['s'], SIGSTOP);
    ::kill(pid['l'], SIGSTOP);
    if (!waitUntil([&] { return processState(pid['s']) == 'T' && processState(pid['l']) == 'T'; })) return 14;

    JobProbe::end(root, 0.5);

    std::map<pid_t, int> ended = reapAll(10);
    char seen = 0;
    if (::read(report[0], &seen, 1) != 1) return 15;
    if (seen != 'Y') return 16;                      // the leaf was sent SIGTERM before its parent
    if (ended[root] != 128 + SIGTERM) return 17;
    if (ended[pid['w']] != 0) return 18;
    if (ended[pid['s']] != 0) return 19;             // it went on after SIGCONT and acted on SIGTERM
    if (ended[pid['l']] != 128 + SIGKILL) return 20; // it ignored SIGTERM: killed after the grace
    return 0;
}

TEST(JobProbeEnd, TermDeepestFirstThenContThenKillAfterTheGrace) {
    EXPECT_EQ(runInChild(endATreeAndWatch), 0);
}

TEST(JobProbeEnd, ChildrenStartedDuringTheGraceAreKilled) {
    // The root ignores SIGTERM and starts a process that ignores it too after it got it.
    int pids[2];
    ASSERT_EQ(::pipe(pids), 0);
    LiveChild root([&] {
        ::signal(SIGTERM, SIG_IGN);
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGCONT);
        ::sigprocmask(SIG_BLOCK, &term, nullptr);
        int got = 0;
        ::sigwait(&term, &got);  // SIGCONT comes after SIGTERM
        if (::fork() == 0) {
            writePid(pids[1]);
            pauseForever();
        }
        pauseForever();
    });
    // Let the root block SIGCONT before the tree is ended.
    ASSERT_TRUE(waitUntil([&] { return processState(root.pid()) == 'S'; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    JobProbe::end(root.pid(), 0.5);
    EXPECT_EQ(root.wait(), 128 + SIGKILL);
    pid_t late = readPid(pids[0]);
    ASSERT_GT(late, 0);
    EXPECT_TRUE(waitUntil([&] { return !ProcessSignals::startTicks(late); }, 5));
    ::close(pids[0]);
    ::close(pids[1]);
}

TEST(JobProbeEnd, RootsBelowTwoAreLeftAlone) {
    // In a process group of its own, so a signal to "process 0" would end this child.
    EXPECT_EQ(runInChild([] {
                  ::setpgid(0, 0);
                  JobProbe::end(0, 0);
                  JobProbe::end(1, 0);
                  JobProbe::end(-5, 0);
                  return 0;
              }),
              0);
}

TEST(JobProbeStartTimes, AreTheRawStartTicks) {
    LiveChild child([] { pauseForever(); });
    const std::uint64_t ticks = ticksOf(child.pid());
    ASSERT_GT(ticks, 0u);
    EXPECT_EQ(JobProbe::startTime(child.pid()), ticks);
    EXPECT_EQ(JobProbe::startTime(0x3fffffff), 0u);
    EXPECT_EQ(JobProbe::startTime(0), 0u);
    EXPECT_EQ(JobProbe::startTimes({child.pid(), 0x3fffffff, child.pid()}),
              (JobProbe::StartTimes{{child.pid(), ticks}, {0x3fffffff, 0}}));
}

TEST(JobProbeStartTimes, OnlyTheRecordedStartIsSignalled) {
    LiveChild child([] { pauseForever(); });
    const std::int32_t pid = child.pid();
    const std::uint64_t ticks = ticksOf(pid);
    ASSERT_GT(ticks, 0u);
    // On a loaded machine the child may not have reached its pause yet.
    for (int tries = 0; tries < 500 && processState(pid) != 'S'; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(processState(pid), 'S');

    // An unknown start or another start (a reused pid) is never signalled.
    for (std::uint64_t recorded : {std::uint64_t{0}, ticks + 1, ticks - 1}) {
        EXPECT_FALSE(JobProbe::anyStill({{pid, recorded}})) << recorded;
        JobProbe::killIfStill({{pid, recorded}});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(processState(pid), 'S') << recorded;
    }
    EXPECT_TRUE(JobProbe::anyStill({{0x3fffffff, 5}, {pid, ticks}}));
    JobProbe::killIfStill({{0x3fffffff, 5}, {pid, ticks}});
    EXPECT_EQ(child.wait(), 128 + SIGKILL);
    EXPECT_FALSE(JobProbe::anyStill({{pid, ticks}}));
}

TEST(JobProbeStartTimes, TheCallerIsNeverKilled) {
    EXPECT_EQ(runInChild([] {
                  JobProbe::killIfStill(JobProbe::startTimes({static_cast<std::int32_t>(::getpid())}));
                  return 0;
              }),
              0);
}

}  // namespace

}  // namespace jobProbeEndTest
