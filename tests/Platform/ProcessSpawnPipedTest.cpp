/*
 * Starts real shells through ProcessSpawn::startPiped and checks their pipes and pidfd from the
 * parent's side. A test writes to the input, reads the output until its end of file, and waits on
 * the pidfd for the exit status; that wait reaps the child, so it is done once for each. Shells
 * that sleep are killed through signalPidfd first, or the wait would last as long as the sleep.
 */
#include "Platform/ProcessSpawn.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Everything the descriptor gives until its end of file.
std::string readPipeToEnd(int fd) {
    std::string text;
    char buffer[256];
    for (;;) {
        // Blocks for as long as some process holds a copy of the write end, since end of file
        // comes only when the last one closes.
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buffer, static_cast<size_t>(n));
    }
}

// Retries only on EINTR. After another failure si_code is 0, which is none of the CLD_ values the
// callers compare it with.
siginfo_t reapThroughPidfd(int pidfd) {
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED) != 0 && errno == EINTR) {
    }
    return info;
}

ProcessSpawn::Request pipedShell(const std::string& script) {
    ProcessSpawn::Request request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", script};
    return request;
}

TEST(ProcessSpawnPiped, InputReachesTheProgramAndItsOutputEndsWhenItExits) {
    ProcessSpawn::PipedChild child = ProcessSpawn::startPiped(pipedShell("read line; echo \"got $line\"; exit 4"));
    // The newline ends the script's read; without it the shell would go on waiting, as the input
    // pipe stays open.
    const std::string command = "hello\n";
    ASSERT_EQ(::write(child.input(), command.data(), command.size()), static_cast<ssize_t>(command.size()));
    EXPECT_EQ(readPipeToEnd(child.output()), "got hello\n");
    const siginfo_t info = reapThroughPidfd(child.pidfd());
    EXPECT_EQ(info.si_code, CLD_EXITED);
    EXPECT_EQ(info.si_status, 4);
}

TEST(ProcessSpawnPiped, TheApplicationsEndsAreCloseOnExecAndInputDoesNotBlock) {
    ProcessSpawn::PipedChild child = ProcessSpawn::startPiped(pipedShell("exec cat >/dev/null"));
    for (int fd : {child.input(), child.output(), child.pidfd()}) EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << fd;
    EXPECT_TRUE(::fcntl(child.input(), F_GETFL) & O_NONBLOCK);
    // The output has to block: on an empty non-blocking pipe readPipeToEnd would take EAGAIN for
    // the end and return too early.
    EXPECT_FALSE(::fcntl(child.output(), F_GETFL) & O_NONBLOCK);

    // A second child does not hold the first one's pipes: closing the first one's input
    // ends it, and its output then reads as ended.
    ProcessSpawn::PipedChild other = ProcessSpawn::startPiped(pipedShell("exec sleep 30"));
    // What it holds, listed until only the standard three are left: sleep opens files of its
    // own for a moment as it starts (the locale), but a descriptor it was given stays.
    auto listed = [&] {
        std::vector<std::string> fds;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(other.pid()) + "/fd")) {
            // A descriptor can close between the listing and this call; the error code makes that
            // an empty target instead of an exception.
            std::error_code error;
            fds.push_back(entry.path().filename().string() + " -> " + std::filesystem::read_symlink(entry.path(), error).string());
        }
        return fds;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::string> held = listed();
    while (held.size() != 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        held = listed();
    }
    std::string what;
    for (const std::string& fd : held) what += fd + "\n";
    EXPECT_EQ(held.size(), 3u) << "the second child holds descriptors beyond its standard three:\n" << what;
    // With its only write end closed, cat reads end of file and exits with 0. A copy held by the
    // second child would keep the read below waiting until its sleep ends.
    child.closeInput();
    EXPECT_EQ(readPipeToEnd(child.output()), "");
    EXPECT_EQ(reapThroughPidfd(child.pidfd()).si_status, 0);
    ASSERT_TRUE(ProcessSpawn::signalPidfd(other.pidfd(), SIGKILL));
    reapThroughPidfd(other.pidfd());
}

TEST(ProcessSpawnPiped, AFullInputPipeRefusesAtOnceAndAClosedOneGivesEpipe) {
    ::signal(SIGPIPE, SIG_IGN);
    ProcessSpawn::PipedChild child = ProcessSpawn::startPiped(pipedShell("exec sleep 30"));
    const std::string block(4096, 'x');
    ssize_t written = 0;
    // The sleeping child reads nothing, so the blocks pile up until the pipe is full and a write
    // returns -1; on a blocking descriptor this loop would hang.
    while ((written = ::write(child.input(), block.data(), block.size())) > 0) {
    }
    EXPECT_EQ(errno, EAGAIN);
    ASSERT_TRUE(ProcessSpawn::signalPidfd(child.pidfd(), SIGKILL));
    // The wait comes before the next write, because only a child that has ended is sure to have
    // closed its read end.
    const siginfo_t info = reapThroughPidfd(child.pidfd());
    EXPECT_EQ(info.si_code, CLD_KILLED);
    EXPECT_EQ(info.si_status, SIGKILL);
    // SIGPIPE is ignored from the start of the test, so this write returns -1 instead of ending
    // the test process.
    EXPECT_EQ(::write(child.input(), "x\n", 2), -1);
    EXPECT_EQ(errno, EPIPE);
    // The reaped process is not signalled again, whatever took its pid since.
    EXPECT_FALSE(ProcessSpawn::signalPidfd(child.pidfd(), SIGKILL));
}

// A failed exec comes back from startPiped as an exception carrying the system's error text alone,
// not as a child that exits early.
TEST(ProcessSpawnPiped, AProgramThatCannotStartSaysWhy) {
    ProcessSpawn::Request request;
    request.executable = "/nonexistent/collector";
    try {
        ProcessSpawn::startPiped(request);
        FAIL() << "started";
    } catch (const ProcessSpawn::SpawnError& e) {
        EXPECT_STREQ(e.what(), "No such file or directory");
    }
}

}  // namespace
