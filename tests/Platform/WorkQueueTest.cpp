#include "Platform/WorkQueue.hpp"

#include "Platform/Files.hpp"

#include <gtest/gtest.h>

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
        for (int i = 0; i < 100; ++i) queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran, 100);
}

}  // namespace
}  // namespace workQueueTest
