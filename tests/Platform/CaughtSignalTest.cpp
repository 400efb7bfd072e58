/*
 * Checks that a process can catch a signal and live on, either quietly or with a callback on a
 * queue. The child does the catching and returns its verdict as its exit code: 0 is a pass, and
 * another number tells which check failed. Where the parent sends the signals, pipes keep the two
 * in step.
 */
#include "ChildProcess.hpp"
#include "Terminal.hpp"
#include "Platform/CaughtSignal.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <unistd.h>

// Every case runs in a child: a caught signal stays caught for the whole process.

namespace {

TEST(CaughtSignal, AQuietlyCaughtHangupLeavesTheProcessRunningAndASlowCallResumes) {
    int ready[2], data[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(data), 0);
    ChildGuard child = startChild([&] {
        CaughtSignal::catchQuietly(SIGHUP);
        struct sigaction now {};
        ::sigaction(SIGHUP, nullptr, &now);
        // A handler of its own, never "ignore", which the process's children would inherit.
        if (now.sa_handler == SIG_IGN || now.sa_handler == SIG_DFL || !(now.sa_flags & SA_RESTART)) return 3;
        (void)!::write(ready[1], "r", 1);
        char byte = 0;
        ssize_t got = ::read(data[0], &byte, 1);  // the hangup comes while this waits
        // Without SA_RESTART the hangup would end this read with EINTR instead of letting it wait
        // on for the byte.
        if (got < 0 && errno == EINTR) return 2;
        return got == 1 && byte == 'x' ? 0 : 1;
    });
    char byte;
    // The hangup may be sent only after this byte: until its handler is in place, SIGHUP would end
    // the child.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::usleep(100'000);
    ASSERT_EQ(::kill(child, SIGHUP), 0);
    ::usleep(100'000);
    ASSERT_EQ(::write(data[1], "x", 1), 1);
    EXPECT_EQ(waitChild(child), 0);
}

TEST(CaughtSignal, AWatchCallsBackOnTheQueueUntilCancelledAndTheSignalStaysCaught) {
    int code = runInChild([] {
        SerialQueue queue;
        std::atomic<int> calls{0};
        auto source = CaughtSignal::watch(SIGUSR1, queue.queue(), [&] { ++calls; });
        ::raise(SIGUSR1);
        // Delivery is not immediate, so the child waits for it, at most 500 times 10 ms, or about
        // five seconds.
        for (int tries = 0; tries < 500 && calls == 0; ++tries) ::usleep(10'000);
        if (calls != 1) return 1;

        source->cancel();
        ::raise(SIGUSR1);  // still caught: the process lives on
        ::usleep(200'000);
        queue.sync([] {});
        return calls == 1 ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
}

TEST(CaughtSignal, EverySourceOfASignalIsCalledAndUncatchableSignalsAreRefused) {
    int code = runInChild([] {
        SerialQueue queue;
        std::atomic<int> first{0}, second{0};
        auto a = CaughtSignal::watch(SIGUSR2, queue.queue(), [&] { ++first; });
        auto b = CaughtSignal::watch(SIGUSR2, queue.queue(), [&] { ++second; });
        ::raise(SIGUSR2);
        for (int tries = 0; tries < 500 && (first == 0 || second == 0); ++tries) ::usleep(10'000);
        if (first != 1 || second != 1) return 1;
        // The system lets no process catch SIGKILL or SIGSTOP, so both calls must throw. Reaching
        // the return behind either one is the failure.
        try {
            CaughtSignal::watch(SIGKILL, queue.queue(), [] {});
            return 2;
        } catch (const CaughtSignalError&) {
        }
        try {
            CaughtSignal::catchQuietly(SIGSTOP);
            return 3;
        } catch (const CaughtSignalError&) {
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
}

}  // namespace

namespace {

// The callback learns who sent each delivery: kill(2) is a process, the terminal's
// interrupt key is the kernel.
TEST(CaughtSignal, AWatchTellsASignalFromAProcessFromOneTheTerminalSent) {
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    TerminalChild child = startOnTerminal([&] {
        SerialQueue queue;
        std::atomic<int> byProcess{0}, byKernel{0};
        auto source = CaughtSignal::watchSenders(SIGINT, queue.queue(), [&](CaughtSignal::Sender sender) {
            ++(sender == CaughtSignal::Sender::process ? byProcess : byKernel);
        });
        (void)!::write(ready[1], "r", 1);
        char byte;
        // Both signals arrive during this read, so it has to resume after each. A read cut short
        // ends the child with 9.
        if (::read(done[0], &byte, 1) != 1) return 9;  // both signals have been sent
        for (int tries = 0; tries < 500 && (byProcess == 0 || byKernel == 0); ++tries) ::usleep(10'000);
        queue.sync([] {});
        // Each sender has its own bit. If both signals were taken for a process's, byProcess would
        // be 2 and byKernel 0, giving 1 | 2 = 3.
        return (byProcess == 1 ? 0 : 1) | (byKernel == 1 ? 0 : 2);
    });
    ASSERT_GT(child.pid, 0);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(::kill(child.pid, SIGINT), 0);
    ::usleep(100'000);
    // The pause before this keeps the two apart: a second SIGINT that arrives while one is still
    // pending is merged into it.
    ASSERT_TRUE(child.interrupt());
    ::usleep(100'000);
    ASSERT_EQ(::write(done[1], "d", 1), 1);
    EXPECT_EQ(waitChild(child.pid), 0);
    ::close(child.master);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

}  // namespace
