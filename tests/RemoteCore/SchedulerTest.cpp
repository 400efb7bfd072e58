#include "RemoteCore/Scheduler.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace schedulerTest {
namespace {

using namespace std::chrono_literals;

// What ran, in order, for a test to wait on.
struct Ran {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> names;
    std::function<void()> add(std::string name) {
        return [this, name] {
            std::lock_guard lock(mutex);
            names.push_back(name);
            changed.notify_all();
        };
    }
    bool until(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 60s, [&] { return names.size() >= count; });
    }
};

TEST(SteadyScheduler, RunsByDueTimeAndNeverWhatWasCancelledWhileItWaited) {
    auto scheduler = Remote::Scheduler::steady();
    Ran ran;
    // Many timers cancelled while the thread waits for the first of them: the thread must not read
    // a cancelled timer's due time (checked by the checked allocator in sanitized builds).
    std::vector<Remote::Scheduler::Token> cancelled;
    for (int i = 0; i < 50; ++i) cancelled.push_back(scheduler->after(40ms + std::chrono::milliseconds(i), ran.add("no")));
    scheduler->after(80ms, ran.add("late"));
    scheduler->after(20ms, ran.add("early"));
    for (auto token : cancelled) scheduler->cancel(token);
    scheduler->cancel(999'999);  // unknown: nothing
    ASSERT_TRUE(ran.until(2));
    std::lock_guard lock(ran.mutex);
    EXPECT_EQ(ran.names, (std::vector<std::string>{"early", "late"}));
}

TEST(SteadyScheduler, WorkThatDropsTheLastOwnerEndsTheSchedulerCleanly) {
    auto scheduler = Remote::Scheduler::steady();
    Ran ran;
    auto holder = std::make_shared<std::shared_ptr<Remote::Scheduler>>(scheduler);
    scheduler->after(1ms, [holder, done = ran.add("dropped")] {
        holder->reset();
        done();
    });
    scheduler.reset();
    EXPECT_TRUE(ran.until(1));
}

}  // namespace
}  // namespace schedulerTest
