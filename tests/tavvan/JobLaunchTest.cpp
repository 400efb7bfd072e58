#include "ChildProcess.hpp"
#include "Terminal.hpp"
#include "TestFolder.hpp"
#include "tavvan/JobLaunch.hpp"

#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// A launch catches SIGINT, SIGTERM and SIGHUP for the rest of its process, so every
// launch here runs in a forked child that stands for the tool. The child reports what it
// saw as text through a pipe.

namespace jobLaunchTest {
namespace {

using QueueWaiter::Launched;
using QueueWaiter::LaunchSetup;
using QueueWaiter::Supervision;
using Words = std::vector<std::string>;

// Runs `body` in a child and returns the text it gave back.
std::string inChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return "no pipe";
    ChildGuard pid = startChild([&] {
        std::string out = body();
        return ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 1;
    });
    ::close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = waitChild(pid);
    return status == 0 ? text : text + " (child status " + std::to_string(status) + ")";
}

std::string fileText(const std::filesystem::path& file) { return Files::read(file).value_or(""); }

// Waits up to five seconds for `file` to exist.
bool appears(const std::filesystem::path& file) {
    for (int i = 0; i < 500; ++i) {
        if (Files::exists(file)) return true;
        ::usleep(10'000);
    }
    return false;
}

// The text of `file` once it holds every one of `words`, or whatever it holds after thirty
// seconds. A file that exists may not have its line yet: `>>` creates it before the write.
std::string textOnceItHolds(const std::filesystem::path& file, const std::vector<std::string>& words) {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text = fileText(file);
        if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return text.find(w) != std::string::npos; }))
            break;
        ::usleep(10'000);
    }
    return text;
}

// Standard error of the child goes to `file` while `body` runs.
template <class Body> auto withStandardError(const std::filesystem::path& file, Body body) {
    int saved = ::dup(2);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    auto result = body();
    ::dup2(saved, 2);
    ::close(saved);
    return result;
}

Launched launch(const Words& command, const LaunchSetup& setup = {}) { return QueueWaiter::run(command, std::nullopt, {}, setup); }

TEST(JobLaunch, OneWordRunsUnderAShellAndSeveralUnderEnv) {
    LaunchSetup setup;
    setup.shells = {"/nonexistent/zsh", "/nonexistent/bash", "/bin/sh"};
    EXPECT_EQ(QueueWaiter::invocation({"make && make test"}, setup), (Words{"/bin/sh", "-c", "make && make test"}));
    EXPECT_EQ(QueueWaiter::invocation({"make", "-j4"}, setup), (Words{"/usr/bin/env", "make", "-j4"}));
    setup.shells = {"/nonexistent/zsh", "/bin/bash", "/bin/sh"};  // the first present one
    EXPECT_EQ(QueueWaiter::invocation({"x"}, setup).front(), "/bin/bash");
}

TEST(JobLaunch, TheStatusIsTheCommandsOwnOrTheSignalThatEndedIt) {
    std::string seen = inChild([&] {
        std::ostringstream out;
        const Words commands[] = {
            {"true && exit 3"},                        // shell syntax in one word
            {"sh", "-c", "exit 4"},                    // several words through env
            {"kill -KILL $$"},                         // 137
            {"kill -INT $$"},                          // 130
            {"no-such-program-here"},                  // the shell's own 127
            {"no-such-program-here", "--flag"},        // env's own 127
        };
        for (const Words& command : commands) out << launch(command).status << " ";
        return out.str();
    });
    EXPECT_EQ(seen, "3 4 137 130 127 127 ");
}

TEST(JobLaunch, AProgramThatCannotStartGives127AndTheCannotStartLine) {
    TestFolder folder;
    auto err = folder / "stderr";
    std::string seen = inChild([&] {
        LaunchSetup setup;
        setup.env = "/nonexistent/env";
        Launched launched = withStandardError(err, [&] { return launch({"make", "all"}, setup); });
        std::ostringstream out;
        out << launched.status << " " << (launched.stop && !launched.stop->reason() ? "no stop" : "stop?");
        return out.str();
    });
    EXPECT_EQ(seen, "127 no stop");
    EXPECT_EQ(fileText(err), "tavvan: cannot start make: No such file or directory\n");
}

TEST(JobLaunch, TheTicketReachesTheJobAsItsTurnAndOtherwiseTheEnvironmentPassesUnchanged) {
    TestFolder folder;
    auto file = (folder / "turn").string();
    std::string seen = inChild([&] {
        ::setenv("TAVVAN_TURN", "outer", 1);
        QueueWaiter::run({"printf %s \"$TAVVAN_TURN\" > " + file}, std::string("t-42"), {}, {});
        std::string withTicket = fileText(file);
        launch({"printf %s \"$TAVVAN_TURN\" > " + file});
        return withTicket + " " + fileText(file);
    });
    EXPECT_EQ(seen, "t-42 outer");
}

// Whatever the tool blocks or ignores, its job starts with every signal at its default
// action and none blocked, and with none of the descriptors the tool opened for itself.
// The job is looked at from outside while it runs.
TEST(JobLaunch, TheJobStartsWithDefaultSignalsAnEmptyMaskAndOnlyInheritableDescriptors) {
    std::string seen = inChild([&] {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int s : {SIGINT, SIGTERM, SIGUSR1, SIGCHLD}) sigaddset(&blocked, s);
        ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
        for (int s : {SIGQUIT, SIGPIPE, SIGHUP}) ::signal(s, SIG_IGN);
        std::string out;
        LaunchSetup setup;
        setup.watch = [&](std::int32_t pid, const Supervision&, std::shared_ptr<QueueWaiter::Stop>,
                          std::shared_ptr<QueueWaiter::Flag>, SerialQueue&) {
            std::istringstream status(Files::read("/proc/" + std::to_string(pid) + "/status").value_or(""));
            for (std::string line; std::getline(status, line);)
                if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0) out += line + "\n";
            // Only the standard streams and what the tool itself inherited without
            // close-on-exec. The exec closes the other descriptors one by one, and the tool
            // may see its report pipe closed before the last of them is: a leak is one
            // that stays.
            std::string leaked;
            for (int look = 0; look < 40; ++look) {
                leaked.clear();
                for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
                    int fd = std::stoi(entry.path().filename().string());
                    int flags = ::fcntl(fd, F_GETFD);
                    if (fd > 2 && (flags < 0 || (flags & FD_CLOEXEC))) leaked += "leaked " + std::to_string(fd) + "\n";
                }
                if (leaked.empty()) break;
                ::usleep(50 * 1000);
            }
            out += leaked;
            ::kill(pid, SIGKILL);
            return std::unique_ptr<QueueWaiter::Watcher>();
        };
        Supervision supervised;
        supervised.ticket = "t-1";
        QueueWaiter::run({"sleep", "5"}, std::nullopt, supervised, setup);
        return out;
    });
    EXPECT_EQ(seen, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// kill -INT to the tool reaches the job (the child alone); the tool stays until the job
// ends and gives its status.
TEST(JobLaunch, AnInterruptSentToTheToolIsPassedToTheJob) {
    TestFolder folder;
    auto started = folder / "started";
    // The job would sleep far longer than the test waits: only the interrupt ends it,
    // and its status says so. The tool's own 0 tells it outlived the interrupt.
    ChildGuard tool = startChild([&] {
        Launched launched = launch({"echo > " + started.string() + "; exec sleep 300"});
        return launched.status == 130 ? 0 : 1;
    });
    ASSERT_TRUE(appears(started));
    // The shell has become the sleep: an interrupt before that could be taken by the
    // shell and lost at its exec.
    ASSERT_TRUE(descendantRuns(tool, "sleep", 10));
    auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(tool, SIGINT), 0);
    EXPECT_EQ(waitChild(tool), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(120));
}

// Ctrl-C at the terminal: the kernel interrupts the whole foreground group, the job
// included, so the tool does not send a second one.
TEST(JobLaunch, CtrlCAtTheTerminalReachesTheJobOnceAndTheToolWaitsForIt) {
    TestFolder folder;
    for (bool detached : {false, true}) {
        auto started = folder / (detached ? "detached" : "foreground");
        // The detached job leaves the terminal's group: only a forwarded interrupt could reach it.
        std::string job = detached ? "exec setsid sh -c 'echo > " + started.string() + "; sleep 1'"
                                   : "echo > " + started.string() + "; sleep 5";
        TerminalChild tool = startOnTerminal([&] { return static_cast<int>(launch({job}).status); });
        ASSERT_GT(tool.pid, 0);
        ASSERT_TRUE(appears(started));
        ASSERT_TRUE(tool.interrupt());
        EXPECT_EQ(waitChild(tool.pid), detached ? 0 : 130) << (detached ? "detached" : "foreground");
        ::close(tool.master);
    }
}

// SIGTERM and SIGHUP to the tool reach every process of the job's tree; the tool lives
// on and ends with the job's status: the job's own when it handles the signal, 128 + N
// when the signal ends it.
TEST(JobLaunch, TerminationSignalsReachTheWholeTreeAndTheToolEndsWithTheJobsStatus) {
    TestFolder folder;
    struct Case {
        int signal;
        bool trapped;
        int status;
    };
    const Case cases[] = {{SIGTERM, true, 7}, {SIGTERM, false, 143}, {SIGHUP, false, 129}};
    for (const Case& c : cases) {
        auto marks = folder / ("marks-" + std::to_string(c.signal) + (c.trapped ? "t" : ""));
        auto ready = folder / ("ready-" + std::to_string(c.signal) + (c.trapped ? "t" : ""));
        std::string m = marks.string(), r = ready.string();
        // An outer shell with an inner shell below it, each noting the signal it got. The
        // inner one lingers a moment after its note, so the outer one, signalled last, is
        // still waiting for it on a loaded machine.
        std::string inner = "trap 'echo inner >> " + m + "; sleep 2; exit 0' TERM HUP; echo > " + r +
                            "; while :; do sleep 0.05; done";
        std::string job = (c.trapped ? "trap 'wait; echo outer >> " + m + "; exit 7' TERM HUP; " : "") + "sh -c \"" +
                          inner + "\" 2>/dev/null & wait";
        // Under sh, which dies of a signal it does not trap; zsh ends with 1 on a hangup.
        LaunchSetup posix;
        posix.shells = {"/bin/sh"};
        ChildGuard tool = startChild([&] { return static_cast<int>(launch({job}, posix).status); });
        ASSERT_TRUE(appears(ready));
        ::usleep(50'000);
        ASSERT_EQ(::kill(tool, c.signal), 0);
        EXPECT_EQ(waitChild(tool), c.status) << c.signal;
        // An inner shell left behind may note it a moment after the tool ended.
        std::vector<std::string> words{"inner"};
        if (c.trapped) words.push_back("outer");
        std::string got = textOnceItHolds(marks, words);
        EXPECT_NE(got.find("inner"), std::string::npos) << c.signal << ": the deepest shell got it";
        if (c.trapped) {
            EXPECT_NE(got.find("outer"), std::string::npos);
        }
    }
}

TEST(JobLaunch, ForwardedSignalsGoDeepestFirstExceptAnInterrupt) {
    // 10 -> 11 -> 13, 10 -> 12; 20 is another tree.
    const std::map<std::int32_t, std::int32_t> parents{{10, 1}, {11, 10}, {12, 10}, {13, 11}, {20, 1}};
    EXPECT_EQ(QueueWaiter::forwardOrder(SIGTERM, 10, parents), (std::vector<std::int32_t>{13, 12, 11, 10}));
    EXPECT_EQ(QueueWaiter::forwardOrder(SIGHUP, 11, parents), (std::vector<std::int32_t>{13, 11}));
    EXPECT_EQ(QueueWaiter::forwardOrder(SIGINT, 10, parents), (std::vector<std::int32_t>{10}));
}

// With a ticket the watcher starts with the child's pid; its stop decision comes back in
// the Stop box. A child that outlives the stop by 15 seconds gives 137: the wait's clock
// is moved past them here.
TEST(JobLaunch, AStopDecisionComesBackAndAJobThatOutlivesItBy15SecondsGives137) {
    std::string seen = inChild([&] {
        std::ostringstream out;
        pid_t watched = 0;
        std::atomic<double> clock = 100;
        LaunchSetup setup;
        setup.uptime = [&] { return clock.load(); };
        setup.watch = [&](std::int32_t pid, const Supervision&, std::shared_ptr<QueueWaiter::Stop> stop,
                          std::shared_ptr<QueueWaiter::Flag>, SerialQueue&) {
            watched = pid;
            stop->record(QueueRecord::Result::timedOut, "", clock.load());
            return std::unique_ptr<QueueWaiter::Watcher>();
        };
        Supervision supervised;
        supervised.ticket = "t-1";
        // The job ends by itself within the grace: its own status.
        Launched ended = QueueWaiter::run({"exit 5"}, supervised.ticket, supervised, setup);
        out << ended.status << " " << (ended.stop->reason() == QueueRecord::Result::timedOut) << " ";

        // The job outlives the stop: 15.0 seconds are not yet past, 15.1 are.
        auto begin = std::chrono::steady_clock::now();
        std::thread later([&] {
            ::usleep(300'000);
            clock = 115.0;
            ::usleep(300'000);
            clock = 115.1;
        });
        Launched outlived = QueueWaiter::run({"sleep", "5"}, supervised.ticket, supervised, setup);
        later.join();
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        out << outlived.status << " " << (took > 0.5 && took < 2);
        ::kill(watched, SIGKILL);
        waitChild(watched);

        // Without a ticket there is no watcher.
        watched = 0;
        launch({"true"}, setup);
        out << " " << watched;
        return out.str();
    });
    EXPECT_EQ(seen, "5 1 137 1 0");
}

}  // namespace

}  // namespace jobLaunchTest
