// The sleep watcher against a stand-in for logind served on a private bus (a dbus-daemon
// of the test's own): it hands out inhibitors as pipes, so the test sees when the
// watcher gives one back (the pipe's other end hangs up), and announces sleeps and wakes.

#include "Platform/SystemSleep.hpp"

#include "PrivateBus.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace systemSleepTest {
namespace {

using namespace std::chrono_literals;

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class FakeLogin1 {
public:
    FakeLogin1(const std::string& address, bool refuse) : refuse_(refuse) {
        connection_ = std::make_unique<SdBus::Connection>(address);
        thread_ = std::thread([this] { serve(); });
        waitUntil([this] { return ready_.load(); });
    }
    ~FakeLogin1() {
        stop_ = true;
        thread_.join();
        for (int fd : heldEnds_) ::close(fd);
    }

    bool ready() const { return ready_; }
    void announce(bool sleeping) {
        std::lock_guard<std::mutex> hold(lock_);
        announcements_.push_back(sleeping);
    }
    std::vector<std::array<std::string, 4>> requests() {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }
    std::size_t inhibitors() {
        std::lock_guard<std::mutex> hold(lock_);
        return heldEnds_.size();
    }
    // Whether the watcher still holds inhibitor `i` (in the order they were taken).
    bool held(std::size_t i) {
        std::lock_guard<std::mutex> hold(lock_);
        pollfd p{heldEnds_.at(i), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

private:
    std::unique_ptr<SdBus::Connection> connection_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    bool refuse_;
    std::mutex lock_;
    std::deque<bool> announcements_;
    std::vector<std::array<std::string, 4>> requests_;
    std::vector<int> heldEnds_;

    static int handle(SdBus::sd_bus_message* m, void* self, void*) { return static_cast<FakeLogin1*>(self)->answer(m); }

    int answer(SdBus::sd_bus_message* m) {
        if (std::string(busServerApi()->member(m)) != "Inhibit") return -EINVAL;
        const char* args[4] = {};
        connection_->functions().messageRead(m, "ssss", &args[0], &args[1], &args[2], &args[3]);
        std::lock_guard<std::mutex> hold(lock_);
        requests_.push_back({args[0], args[1], args[2], args[3]});
        if (refuse_) return -EACCES;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return -errno;
        int r = busServerApi()->reply(m, "h", ends[1]);
        ::close(ends[1]);
        heldEnds_.push_back(ends[0]);
        return r;
    }

    void serve() {
        const BusServerApi& api = *busServerApi();
        if (api.requestName(connection_->handle(), "org.freedesktop.login1", 0) < 0) return;
        if (api.addFallback(connection_->handle(), nullptr, "/", &FakeLogin1::handle, this) < 0) return;
        ready_ = true;
        while (!stop_) {
            std::optional<bool> next;
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (!announcements_.empty()) {
                    next = announcements_.front();
                    announcements_.pop_front();
                }
            }
            if (next)
                api.emitSignal(connection_->handle(), "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                               "PrepareForSleep", "b", static_cast<int>(*next));
            if (api.process(connection_->handle(), nullptr) == 0) api.wait(connection_->handle(), 20'000);
        }
    }
};

// What the owner of a watcher saw; `complete` says whether it completes at once.
struct Owner {
    std::mutex lock;
    std::vector<SystemSleep::Completion> completions;
    std::atomic<int> wakes{0};
    std::atomic<int> sleeps{0};
    bool complete = false;

    SystemSleep::WillSleep willSleep() {
        return [this](SystemSleep::Completion done) {
            if (complete) done();
            std::lock_guard<std::mutex> hold(lock);
            completions.push_back(std::move(done));
            ++sleeps;
        };
    }
    SystemSleep::DidWake didWake() {
        return [this] { ++wakes; };
    }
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
        auto request = logind.requests().at(0);
        EXPECT_EQ(request[0], "sleep");
        EXPECT_EQ(request[3], "delay");
        EXPECT_TRUE(logind.held(0));

        logind.announce(true);
        ASSERT_TRUE(waitUntil([&] { return owner.sleeps == 1; }));
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(logind.held(0)) << "given back before the owner completed";
        // The completion may come from any thread, and more than once.
        std::thread([&] { owner.completeLast(); }).join();
        EXPECT_TRUE(waitUntil([&] { return !logind.held(0); }, 1000ms));
        owner.completeLast();

        logind.announce(false);
        ASSERT_TRUE(waitUntil([&] { return owner.wakes == 1; }));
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
    EXPECT_GE(std::chrono::steady_clock::now() - noticed, 2500ms);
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
        ASSERT_TRUE(waitUntil([&] { return watcher.watching(); }));
        logind.announce(true);
        logind.announce(false);
        ASSERT_TRUE(waitUntil([&] { return owner.wakes == 1; }));
        EXPECT_TRUE(watcher.watching());
    }
    EXPECT_TRUE(logind.requests().empty());
    EXPECT_EQ(owner.sleeps, 0);
}

TEST(SystemSleep, StaysQuietWithoutABusALogindOrAnInhibitor) {
    Owner owner;
    {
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
    ASSERT_TRUE(waitUntil([&] { return logind.requests().size() == 1; }));
    logind.announce(true);
    logind.announce(false);
    ASSERT_TRUE(waitUntil([&] { return owner.wakes == 1; }));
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
    for (auto& t : threads) t.join();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace systemSleepTest
