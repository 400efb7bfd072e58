// The sleep watcher against a stand-in for logind served on a private bus (a dbus-daemon
// of the test's own).

#include "Platform/SystemSleep.hpp"

#include "PrivateBus.hpp"
#include "Platform/FakeLogin1.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace systemSleepTest {
namespace {

using namespace std::chrono_literals;
using fakeLogin1::FakeLogin1;
using fakeLogin1::waitUntil;

// What the owner of a watcher saw; `complete` says whether it completes at once.
struct Owner {
    // Guards `completions`, which the watcher's callback fills while the test's thread may read
    // it. The counters are atomic, so waitUntil can poll them without the lock.
    std::mutex lock;
    std::vector<SystemSleep::Completion> completions;
    std::atomic<int> wakes{0};
    std::atomic<int> sleeps{0};
    // Has no lock of its own, so it is set before the watcher that reads it is made.
    bool complete = false;

    // The callback keeps a pointer to this Owner, so the Owner has to outlive the watcher; the
    // tests declare it first.
    SystemSleep::WillSleep willSleep() {
        return [this](SystemSleep::Completion done) {
            if (complete) done();
            std::lock_guard<std::mutex> hold(lock);
            completions.push_back(std::move(done));
            // Raised only after the completion is stored: a test that has seen the count go up can
            // call completeLast() and find one there.
            ++sleeps;
        };
    }
    SystemSleep::DidWake didWake() {
        return [this] { ++wakes; };
    }
    // Runs the newest completion outside the lock and leaves it in the list, so a test can call it
    // a second time. There must have been a sleep notice before, as back() needs an entry.
    void completeLast() {
        SystemSleep::Completion done;
        {
            std::lock_guard<std::mutex> hold(lock);
            done = completions.back();
        }
        done();
    }
};

TEST(SystemSleep, HoldsTheSleepUntilTheOwnerCompletesAndRetakesItsInhibitorOnWake) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no dbus-daemon";
    FakeLogin1 logind(bus.address, false);
    ASSERT_TRUE(logind.ready());
    Owner owner;
    {
        SystemSleep watcher(bus.address, owner.willSleep(), owner.didWake());
        ASSERT_TRUE(waitUntil([&] { return logind.inhibitors() == 1; }));
        // The fields follow logind's Inhibit call: what, who, why, mode. A "delay" inhibitor
        // postpones the sleep for a limited time, where "block" would forbid it.
        auto request = logind.requests().at(0);
        EXPECT_EQ(request[0], "sleep");
        EXPECT_EQ(request[3], "delay");
        EXPECT_TRUE(logind.held(0));

        logind.announce(true);
        ASSERT_TRUE(waitUntil([&] { return owner.sleeps == 1; }));
        // Leaves time for an early release to show; right after the notice the inhibitor could
        // still be held by chance.
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(logind.held(0)) << "given back before the owner completed";
        // The completion may come from any thread, and more than once.
        std::thread([&] { owner.completeLast(); }).join();
        // With the 300 ms above, the limit stays well under the three seconds after which the
        // watcher lets go by itself, so a release seen here comes from the completion.
        EXPECT_TRUE(waitUntil([&] { return !logind.held(0); }, 1000ms));
        owner.completeLast();

        logind.announce(false);
        ASSERT_TRUE(waitUntil([&] { return owner.wakes == 1; }));
        // Counts the inhibitors granted, not those still held: the first was given back and still
        // counts. It is read without waiting, so the new one must be in place before the owner
        // hears of the wake.
        EXPECT_EQ(logind.inhibitors(), 2u);
        EXPECT_TRUE(logind.held(1));
    }
    // Ending the watcher gives its inhibitor back.
    EXPECT_FALSE(logind.held(1));
    EXPECT_EQ(owner.sleeps, 1);
}

TEST(SystemSleep, LetsTheSystemSleepThreeSecondsAfterTheNoticeWhenTheOwnerNeverCompletes) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no dbus-daemon";
    FakeLogin1 logind(bus.address, false);
    Owner owner;
    SystemSleep watcher(bus.address, owner.willSleep(), owner.didWake());
    ASSERT_TRUE(waitUntil([&] { return logind.inhibitors() == 1; }));

    // A wake without a sleep before it is still reported; the inhibitor held stays the one.
    logind.announce(false);
    ASSERT_TRUE(waitUntil([&] { return owner.wakes == 1; }));
    EXPECT_EQ(logind.inhibitors(), 1u);

    logind.announce(true);
    ASSERT_TRUE(waitUntil([&] { return owner.sleeps == 1; }));
    auto noticed = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return !logind.held(0); }, 6000ms));
    // Less than the full three seconds, because `noticed` is taken only once the poll has seen the
    // sleep, somewhat after the watcher's own clock began.
    EXPECT_GE(std::chrono::steady_clock::now() - noticed, 2500ms);
    // The checks after the next wake show that this late completion did not give back the new
    // inhibitor.
    owner.completeLast();  // too late: nothing more happens

    logind.announce(false);
    ASSERT_TRUE(waitUntil([&] { return owner.wakes == 2; }));
    EXPECT_EQ(logind.inhibitors(), 2u);
    EXPECT_TRUE(logind.held(1));
}

TEST(SystemSleep, AnOwnerWithNothingToDoBeforeTheSleepHoldsNothingBackAndHearsTheWakes) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no dbus-daemon";
    FakeLogin1 logind(bus.address, false);
    Owner owner;
    {
        SystemSleep watcher(bus.address, nullptr, owner.didWake());
        // No inhibitor is asked for here, so watching() is the sign that the watcher listens. A
        // signal sent earlier would be lost, as the bus does not keep signals for later
        // subscribers.
        ASSERT_TRUE(waitUntil([&] { return watcher.watching(); }));
        logind.announce(true);
        logind.announce(false);
        ASSERT_TRUE(waitUntil([&] { return owner.wakes == 1; }));
        EXPECT_TRUE(watcher.watching());
    }
    EXPECT_TRUE(logind.requests().empty());
    EXPECT_EQ(owner.sleeps, 0);
}

TEST(SystemSleep, AShutdownOwnerHoldsAShutdownDelayUntilItCompletesAndTheSleepsStayApart) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no dbus-daemon";
    FakeLogin1 logind(bus.address, false);
    Owner sleeper, stopper;
    {
        // Two owners, so that a shutdown notice delivered to the sleep callback would show in the
        // wrong count.
        SystemSleep watcher(bus.address, sleeper.willSleep(), sleeper.didWake(), stopper.willSleep());
        ASSERT_TRUE(waitUntil([&] { return logind.inhibitors() == 2; }));
        std::vector<std::string> kinds;
        for (const auto& request : logind.requests()) {
            kinds.push_back(request[0]);
            EXPECT_EQ(request[3], "delay");
        }
        // The order matters below: held(0) is the sleep's inhibitor and held(1) the shutdown's.
        EXPECT_EQ(kinds, (std::vector<std::string>{"sleep", "shutdown"}));

        logind.announceShutdown(true);
        ASSERT_TRUE(waitUntil([&] { return stopper.sleeps == 1; }));
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(logind.held(1)) << "given back before the owner completed";
        stopper.completeLast();
        EXPECT_TRUE(waitUntil([&] { return !logind.held(1); }, 1000ms));
        EXPECT_TRUE(logind.held(0)) << "the sleep's inhibitor went with the shutdown's";
        EXPECT_EQ(sleeper.sleeps, 0);

        // A shutdown called off takes a new shutdown inhibitor.
        logind.announceShutdown(false);
        // This owner has no callback for a shutdown called off, so the third grant is the only
        // thing to wait for.
        ASSERT_TRUE(waitUntil([&] { return logind.inhibitors() == 3; }));
        EXPECT_EQ(logind.requests().at(2)[0], "shutdown");
        EXPECT_TRUE(logind.held(2));
    }
    EXPECT_FALSE(logind.held(2));
    EXPECT_FALSE(logind.held(0));
}

TEST(SystemSleep, AShutdownOwnerThatNeverCompletesLetsTheShutdownGoAfterThreeSeconds) {
    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no dbus-daemon";
    FakeLogin1 logind(bus.address, false);
    Owner stopper;
    // With neither sleep callback given, the shutdown inhibitor is the only one requested and so
    // has index 0.
    SystemSleep watcher(bus.address, nullptr, nullptr, stopper.willSleep());
    ASSERT_TRUE(waitUntil([&] { return logind.inhibitors() == 1; }));
    EXPECT_EQ(logind.requests().at(0)[0], "shutdown");
    logind.announceShutdown(true);
    ASSERT_TRUE(waitUntil([&] { return stopper.sleeps == 1; }));
    auto noticed = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return !logind.held(0); }, 6000ms));
    EXPECT_GE(std::chrono::steady_clock::now() - noticed, 2500ms);
}

TEST(SystemSleep, StaysQuietWithoutABusALogindOrAnInhibitor) {
    Owner owner;
    {
        // Nothing listens at this path. The watcher must still be constructed without throwing,
        // and simply not watch.
        SystemSleep noBus("unix:path=/nonexistent/bus", owner.willSleep(), owner.didWake());
        std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(noBus.watching());
    }

    PrivateBus bus;
    ASSERT_FALSE(bus.address.empty()) << "no dbus-daemon";
    {
        SystemSleep noLogind(bus.address, owner.willSleep(), owner.didWake());
        std::this_thread::sleep_for(200ms);
        EXPECT_FALSE(noLogind.watching());
    }

    // A refused inhibitor holds nothing back; the owner still hears of the sleep.
    FakeLogin1 logind(bus.address, true);
    owner.complete = true;
    SystemSleep watcher(bus.address, owner.willSleep(), owner.didWake());
    // A refused request is still recorded, so this shows that the watcher has asked, while
    // inhibitors() stays at 0.
    ASSERT_TRUE(waitUntil([&] { return logind.requests().size() == 1; }));
    logind.announce(true);
    logind.announce(false);
    ASSERT_TRUE(waitUntil([&] { return owner.wakes == 1; }));
    // The same owner served all three watchers, so a count of 1 also shows that the first two
    // reported no sleep.
    EXPECT_EQ(owner.sleeps, 1);
    EXPECT_EQ(logind.inhibitors(), 0u);
}

TEST(SystemSleep, OnceRunsItsActionOnceAcrossThreads) {
    std::atomic<int> runs{0};
    SystemSleep::Once once([&] { ++runs; });
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int j = 0; j < 100; ++j) once.run();
        });
    // After the joins all 8 * 100 = 800 calls have returned, so the count is final when it is
    // read.
    for (auto& t : threads) t.join();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace systemSleepTest
