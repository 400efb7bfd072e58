/*
 * Runs real programs through Bounded::run, mostly /bin/sh scripts, and checks the status, the
 * captured streams, the deadline and what a program inherits from its caller. shell() builds the
 * usual call, and expectEndedByItself() and expectKilled() check the two ways a started program
 * can end, both of which include that its pid has been reaped. State that settles only after the
 * call has returned is polled with eventually(). Several checks read /proc, so they need Linux,
 * and the descriptor counts cover the whole test process.
 */
#include "Platform/Bounded.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

Bounded::Result shell(const std::string& script, std::vector<std::string> arguments = {},
                      double timeout = 10) {
    // After -c and the script, sh takes the next argument as $0. The filler "sh" goes there, so
    // the caller's first argument becomes $1.
    arguments.insert(arguments.begin(), {"-c", script, "sh"});
    return Bounded::run("/bin/sh", arguments, timeout);
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// True when the program was reaped: nothing is left to wait for.
bool reaped(int pid) {
    // A child still running would give 0 here and an unreaped one its own pid. Only a pid that is
    // no longer a child to wait for gives -1 with ECHILD.
    return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// True when the process is gone or a zombie, so no longer running.
bool notRunning(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // The program name stands in parentheses and may itself hold spaces or a ')', so the last ')'
    // is the one to count from. In "42 (sh) Z 1" it is at index 6 and the state letter at 8.
    auto close = line.rfind(')');
    return close == std::string::npos || line.size() < close + 3 || line[close + 2] == 'Z' ||
           line[close + 2] == 'X';
}

// The condition is tested before the clock, so it is tried at least once, and once more after the
// last sleep.
bool eventually(const std::function<bool()>& condition, double seconds) {
    auto start = Clock::now();
    while (!condition()) {
        if (secondsSince(start) > seconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The count includes the descriptor that the listing itself holds open. Both sides of a comparison
// carry it, so it cancels out.
size_t openDescriptors() {
    auto entries = std::filesystem::directory_iterator("/proc/self/fd");
    return static_cast<size_t>(std::distance(entries, std::filesystem::directory_iterator()));
}

// A file that does not exist yet reads as an empty string, so a caller can poll for its content.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void expectEndedByItself(const Bounded::Result& result) {
    EXPECT_FALSE(result.timedOut);
    EXPECT_FALSE(result.stuck);
    EXPECT_GT(result.pid, 0);
    EXPECT_TRUE(reaped(result.pid));
}

// A program killed at the deadline reports -1, not the 128 plus signal number of one that died
// from a signal by itself.
void expectKilled(const Bounded::Result& result) {
    EXPECT_EQ(result.status, -1);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.stuck);
    EXPECT_GT(result.pid, 0);
    EXPECT_TRUE(reaped(result.pid));
}

TEST(BoundedExit, ReportsStatusAndBothStreamsOfAProgramThatEnds) {
    ::setenv("TAVRIN_BOUNDED_PROBE", "inherited", 1);
    struct Case {
        std::string script;
        std::vector<std::string> arguments;
        int32_t status;
        std::string output;
        std::string errors;
    };
    // A program ended by a signal reports 128 plus the signal's number: SIGSEGV is 11 and gives
    // 139, SIGTERM is 15 and gives 143.
    const std::vector<Case> cases = {
        {"printf out; printf err >&2; exit 3", {}, 3, "out", "err"},
        {"exit 255", {}, 255, "", ""},
        {"kill -SEGV $$", {}, 139, "", ""},
        {"kill -TERM $$", {}, 143, "", ""},
        // stdin is at end of file at once rather than the caller's terminal
        {"cat; echo \"cat $?\"", {}, 0, "cat 0\n", ""},
        {"printf '%s|' \"$@\"", {"a b", "", "c"}, 0, "a b||c|", ""},
        // argv[0] is the executable path as given
        {"tr '\\0' '\\n' < /proc/$$/cmdline | head -n 1", {}, 0, "/bin/sh\n", ""},
        {"echo \"$TAVRIN_BOUNDED_PROBE\"", {}, 0, "inherited\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Bounded::Result result = shell(c.script, c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errors, c.errors);
        expectEndedByItself(result);
    }
    ::unsetenv("TAVRIN_BOUNDED_PROBE");
}

TEST(BoundedOptions, EnvironmentWorkingFolderAndMergedStreams) {
    TestFolder folder;
    Bounded::Options options;
    // The list replaces the caller's environment instead of adding to it, which is why HOME prints
    // as "unset" below.
    options.environment = std::vector<std::string>{"ONLY=this", "PATH=/usr/bin:/bin"};
    options.workingFolder = folder.path().string();
    options.errorsIntoOutput = true;
    Bounded::Result result =
        Bounded::run("/bin/sh", {"-c", "printf '%s|' \"$ONLY\" \"${HOME-unset}\"; pwd -P; printf e >&2; printf o"},
                     10, options);
    EXPECT_EQ(result.status, 0);
    // pwd -P prints the path with its links resolved, so the expected folder must be canonical
    // too. The "e" comes before the "o" because both streams share one output and keep the order
    // of writing.
    EXPECT_EQ(result.output, "this|unset|" + std::filesystem::canonical(folder.path()).string() + "\neo");
    EXPECT_EQ(result.errors, "");

    // A working folder that cannot be entered stops the start: the script never prints "ran" and
    // the pid stays 0.
    options.workingFolder = (folder / "missing").string();
    result = Bounded::run("/bin/sh", {"-c", "echo ran"}, 10, options);
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.pid, 0);
}

TEST(BoundedStart, ReportsAProgramThatCannotStart) {
    TestFolder folder;
    const std::string plainFile = (folder / "not-a-program").string();
    std::ofstream(plainFile) << "#!/bin/sh\necho hello\n";  // no execute permission
    for (const std::string& executable : {std::string("/no/such"), plainFile}) {
        SCOPED_TRACE(executable);
        Bounded::Result result = Bounded::run(executable, {"x"}, 5);
        EXPECT_EQ(result.status, -1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "cannot start " + executable);
        EXPECT_FALSE(result.timedOut);
        EXPECT_FALSE(result.stuck);
        // Status -1 is also what a killed program reports. The pid of 0 and timedOut being false
        // tell a failed start apart.
        EXPECT_EQ(result.pid, 0);
    }
}

TEST(BoundedDeadline, KillsTheWholeGroupAtTheDeadline) {
    auto start = Clock::now();
    // The shell reports the pid of a child in its group, then waits for it forever.
    Bounded::Result result = shell("sleep 30 & echo $!; wait", {}, 0.5);
    double elapsed = secondsSince(start);

    EXPECT_GE(elapsed, 0.5);
    EXPECT_LT(elapsed, 0.5 + 3);
    expectKilled(result);
    EXPECT_EQ(result.errors, "");
    // What was written before the kill is still returned, and that is how the test learns this
    // pid.
    int grandchild = std::atoi(result.output.c_str());
    ASSERT_GT(grandchild, 0) << "output: " << result.output;
    // The sleep is a child of the shell, not of this process, so waitpid cannot ask about it. Its
    // end may also show a little later than the shell's, hence the polling.
    EXPECT_TRUE(eventually([&] { return notRunning(grandchild); }, 3));
}

TEST(BoundedDeadline, TimeoutOfZeroOrLessKillsAtOnce) {
    // NaN compares false with every number, so a plain "timeout <= 0" would not catch it. It must
    // still count as no time at all.
    for (double timeout : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(timeout);
        auto start = Clock::now();
        Bounded::Result result = shell("sleep 30", {}, timeout);
        EXPECT_LT(secondsSince(start), 3);
        expectKilled(result);
    }
}

TEST(BoundedStreams, DrainsBothStreamsWhileTheProgramRuns) {
    // stderr is filled first: reading stdout alone to its end would block both sides.
    Bounded::Result result =
        shell("head -c 2000000 /dev/zero >&2; head -c 3000000 /dev/zero", {}, 60);
    EXPECT_EQ(result.status, 0);
    // Both amounts are far above the 64 KiB a Linux pipe holds by default, so the program can
    // finish only if both streams are read as it runs. The exact sizes show that nothing was lost.
    EXPECT_EQ(result.output.size(), 3000000u);
    EXPECT_EQ(result.errors.size(), 2000000u);
    expectEndedByItself(result);
}

TEST(BoundedStreams, StreamHeldByADaemonReadsEmptyAndIsDrainedAfterwards) {
    if (::access("/usr/bin/setsid", X_OK) != 0) GTEST_SKIP() << "setsid is not installed";
    TestFolder folder;
    size_t descriptorsBefore = openDescriptors();
    // The daemon keeps stdout open until told to write to it, then records whether the
    // write went through (a closed pipe would have killed it with SIGPIPE).
    const std::string daemon =
        "i=0; while [ ! -e \"$0/go\" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done; "
        "echo late; echo $? > \"$0/done\"";
    // setsid moves the daemon out of the script's process group, and it outlives the script with
    // stdout still open. Its stderr goes to /dev/null, so only one stream is held. The folder is
    // $1 to the script and becomes $0 to the daemon.
    const std::string script =
        "setsid sh -c '" + daemon + "' \"$1\" 2>/dev/null & echo early; echo bye >&2";

    auto start = Clock::now();
    Bounded::Result result = shell(script, {folder.path().string()}, 30);
    EXPECT_LT(secondsSince(start), 2 + 3);
    EXPECT_EQ(result.status, 0);
    // "early" was written, but a stream that has not reached its end gives nothing rather than a
    // part of its text.
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "bye\n");
    expectEndedByItself(result);

    std::ofstream(folder / "go").put('\n');
    // The daemon records the exit status of its late echo. A "0" means that the pipe still had a
    // reader after run() had returned.
    EXPECT_TRUE(eventually([&] { return readFile(folder / "done") == "0\n"; }, 5))
        << "the daemon's late write failed";
    // The reading end can be let go only when the daemon has closed its side, which happens after
    // the call, so the count is polled.
    EXPECT_TRUE(eventually([&] { return openDescriptors() <= descriptorsBefore; }, 5));
}

// The caller holds a descriptor without close-on-exec, blocks a signal and ignores
// SIGPIPE; none of it may reach the program.
class BoundedChildState : public ::testing::Test {
protected:
    void SetUp() override {
        strayFd_ = ::open("/dev/null", O_RDONLY);
        ASSERT_GE(strayFd_, 0);
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &usr1, &previousMask_), 0);
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previousPipe_), 0);
    }
    void TearDown() override {
        ::sigaction(SIGPIPE, &previousPipe_, nullptr);
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        // TearDown runs even when SetUp stopped at a failed assertion, and then there may be no
        // descriptor to close.
        if (strayFd_ >= 0) ::close(strayFd_);
    }

    int strayFd_ = -1;
    // The signal mask and the SIGPIPE action from before SetUp, which TearDown puts back for the
    // tests that follow in this process.
    sigset_t previousMask_{};
    struct sigaction previousPipe_ = {};
};

TEST_F(BoundedChildState, ProgramGetsOnlyItsStandardDescriptors) {
    struct Case {
        std::string executable;
        std::vector<std::string> arguments;
        std::string output;
    };
    // These programs are started directly, as a shell in between could open or close descriptors
    // of its own.
    const std::vector<Case> cases = {
        // 3 is the descriptor ls opens to read the folder
        {"/usr/bin/ls", {"/proc/self/fd"}, "0\n1\n2\n3\n"},
        {"/usr/bin/readlink", {"/proc/self/fd/0"}, "/dev/null\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable);
        Bounded::Result result = Bounded::run(c.executable, c.arguments, 10);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errors, "");
        expectEndedByItself(result);
    }
}

TEST_F(BoundedChildState, ProgramStartsWithNoBlockedOrIgnoredSignals) {
    Bounded::Result result =
        Bounded::run("/usr/bin/grep", {"-E", "^Sig(Blk|Ign):", "/proc/self/status"}, 10);
    ASSERT_EQ(result.status, 0);
    expectEndedByItself(result);
    unsigned long long blocked = 0;
    unsigned long long ignored = 0;
    // A blank in the format matches any white space, so it also steps over the line break between
    // the two lines. Signal n is bit n-1 of a mask: a blocked SIGUSR1 (10) would show as 0x200, an
    // ignored SIGPIPE (13) as 0x1000.
    ASSERT_EQ(std::sscanf(result.output.c_str(), "SigBlk: %llx SigIgn: %llx", &blocked, &ignored), 2)
        << result.output;
    EXPECT_EQ(blocked, 0u);
    // Signals 1-31 only: the C library keeps 32 and 33 for itself and sets them up again
    // in every program it starts.
    EXPECT_EQ(ignored & 0x7FFFFFFFu, 0u);
}

TEST(BoundedResources, NoDescriptorIsLeftOnAnyPath) {
    size_t before = openDescriptors();
    // One call for each way out: a normal end, a failed start, a kill at once, and a kill while a
    // background child holds the streams too.
    expectEndedByItself(shell("echo out; echo err >&2"));
    Bounded::run("/no/such", {}, 1);
    expectKilled(shell("sleep 30", {}, 0));
    expectKilled(shell("sleep 30 & sleep 30", {}, 0.2));
    EXPECT_LE(openDescriptors(), before);
}

TEST(BoundedResources, ParallelCallsKeepTheirOwnResults) {
    constexpr int callers = 8;
    // Sized before the threads start, so that each one writes to its own element and the vector
    // never moves.
    std::vector<Bounded::Result> results(callers);
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i) {
        threads.emplace_back([&results, i] {
            // Caller i prints i and exits with i, so a result or status that went to the wrong
            // call shows up as a wrong number. The sleep makes the calls overlap.
            results[i] = shell("sleep 0.2; printf %s \"$1\"; exit \"$1\"", {std::to_string(i)});
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < callers; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].status, i);
        EXPECT_EQ(results[i].output, std::to_string(i));
        expectEndedByItself(results[i]);
    }
}

}  // namespace
