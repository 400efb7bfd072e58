/*
 * Runs SerialQueue on real threads to check the order of work, the thread's name, exceptions and
 * what happens when the queue or its idle thread ends. Work goes in through async, and a later
 * sync is the barrier after which the test reads what that work wrote. Where only the queue
 * decides the moment, the tests poll with eventually.
 */
#include "Platform/WorkQueue.hpp"

#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <stdexcept>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace workQueueTest {
namespace {

TEST(SerialQueue, RunsWorkInOrderOnANamedThreadAndHandsBackExceptions) {
    SerialQueue queue("vantor.sampler");
    std::vector<int> order;
    std::string comm;
    for (int i = 0; i < 5; ++i) queue.async([&order, i] { order.push_back(i); });
    queue.sync([&] {
        const auto tid = static_cast<long>(::syscall(SYS_gettid));
        // Linux keeps at most 15 characters of a thread's name. "vantor.sampler" has 14, so it
        // comes back whole, with the newline that ends comm.
        comm = Files::read("/proc/self/task/" + std::to_string(tid) + "/comm").value_or("");
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(comm, "vantor.sampler\n");
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("inside"); }), std::runtime_error);
    // The queue goes on after work that threw.
    bool ran = false;
    queue.sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(SerialQueue, WorkQueuedBeforeTheEndRunsBeforeTheThreadEnds) {
    int ran = 0;
    {
        SerialQueue queue;
        // A plain int is enough: the queue's thread alone adds to it, and it is read after the
        // queue's destructor has ended that thread.
        for (int i = 0; i < 100; ++i) queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran, 100);
}

// Waits up to 30 s for `done`.
bool eventually(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string threadName() {
    const auto tid = static_cast<long>(::syscall(SYS_gettid));
    return Files::read("/proc/self/task/" + std::to_string(tid) + "/comm").value_or("");
}

TEST(SerialQueue, StartsItsThreadWithTheFirstWorkAndEndsItWhenIdle) {
    SerialQueue queue("vantor.moves", 0.05);
    EXPECT_FALSE(queue.hasThread());
    std::string first, second;
    long firstThread = 0, secondThread = 0;
    queue.sync([&] {
        first = threadName();
        firstThread = static_cast<long>(::syscall(SYS_gettid));
    });
    EXPECT_EQ(first, "vantor.moves\n");
    // Must hold before more work is queued, or that work could run on the first thread and the ids
    // would be equal.
    ASSERT_TRUE(eventually([&] { return !queue.hasThread(); }));
    // Work after the idle end runs, in order, on a new thread of the same name.
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) queue.async([&order, i] { order.push_back(i); });
    queue.sync([&] {
        second = threadName();
        secondThread = static_cast<long>(::syscall(SYS_gettid));
    });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(second, "vantor.moves\n");
    EXPECT_NE(firstThread, secondThread);
}

TEST(SerialQueue, WorkRacingTheIdleEndIsNeverLost) {
    std::atomic<int> ran = 0;
    {
        // The tiny idle time and the 2 ms pauses after items 0, 20, 40 and so on make new work
        // arrive around the moment the thread ends.
        SerialQueue queue({}, 0.001);
        for (int i = 0; i < 200; ++i) {
            queue.async([&] { ++ran; });
            if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Checked while the queue still lives: its destructor runs leftover work too, and would
        // hide an item that no thread had picked up.
        EXPECT_TRUE(eventually([&] { return ran.load() == 200; }));
    }
    EXPECT_EQ(ran.load(), 200);
}

}  // namespace
}  // namespace workQueueTest
