#include "Tavrin_Kelvane/Monitor/ExtrasProbes.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>

namespace extrasProbesTest {
namespace {

// A reader that blocks until the test lets it go, so a probe can be held "running".
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void waitEntered(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= count; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int entered_ = 0;
    bool open_ = false;
};

struct Fakes {
    std::atomic<int> drives{0}, devices{0}, probes{0}, tunnelAsks{0};
    std::atomic<bool> tunnel{false};
    std::atomic<double> uptime{1000};
    std::string probeThread;
};

ExtrasProbes::Options options(Fakes& f, Gate* gate = nullptr) {
    ExtrasProbes::Options o;
    o.readers.drives = [&f, gate] {
        if (gate) gate->wait();
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        f.probeThread = name;
        ++f.drives;
        return std::vector<DriveHealth>{};
    };
    o.readers.devices = [&f] { ++f.devices; return std::vector<DeviceBattery>{}; };
    o.readers.probe = [&f](double) { ++f.probes; return std::optional<double>(12.0); };
    o.fullTunnel = [&f] { ++f.tunnelAsks; return f.tunnel.load(); };
    o.uptime = [&f] { return f.uptime.load(); };
    return o;
}

// Kicks until a kick is taken (none is while a probe runs); false after 30 s.
bool retried(const std::function<bool()>& kick) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        if (kick()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Starts a probe and waits until it has run: a later kick is accepted. That kick's own
// probe runs at the same uptime without window or rule, where nothing new is due.
void kickAndWait(ExtrasProbes& probes, bool fast, bool latency) {
    ASSERT_TRUE(retried([&] { return probes.kick(fast, latency); }));
    ASSERT_TRUE(retried([&] { return probes.kick(false, false); }));
}

}  // namespace

TEST(ExtrasProbes, AKickWhileAProbeIsQueuedOrRunningIsDropped) {
    Fakes f;
    Gate gate;
    ExtrasProbes probes(options(f, &gate));
    EXPECT_TRUE(probes.kick(false, false));
    gate.waitEntered(1);
    EXPECT_FALSE(probes.kick(true, true));  // dropped, not queued behind the running probe
    EXPECT_FALSE(probes.kick(false, false));
    (void)probes.extras();                  // the readings stay readable meanwhile
    gate.open();
    EXPECT_TRUE(retried([&] { return probes.kick(false, false); }));  // once it has ended, the next tick starts one
    EXPECT_EQ(f.probeThread, "vantor.extras");
}

TEST(ExtrasProbes, TheFlagsChooseTheIntervals) {
    Fakes f;
    {
        ExtrasProbes probes(options(f));
        kickAndWait(probes, false, false);  // the first probe reads everything that is due...
        EXPECT_EQ(f.devices.load(), 1);
        EXPECT_EQ(f.probes.load(), 0);  // ...but latency only for a window or the offline rule
        EXPECT_EQ(f.tunnelAsks.load(), 0);

        f.uptime = 1003;  // fast: latency every 2.5 s
        kickAndWait(probes, true, false);
        EXPECT_EQ(f.probes.load(), 1);
        f.uptime = 1006;
        kickAndWait(probes, true, false);
        EXPECT_EQ(f.probes.load(), 2);
        EXPECT_TRUE(probes.extras().latency);

        f.uptime = 1020;  // the offline rule alone: every 30 s
        kickAndWait(probes, false, true);
        EXPECT_EQ(f.probes.load(), 2);
        f.uptime = 1036;
        kickAndWait(probes, false, true);
        EXPECT_EQ(f.probes.load(), 3);

        f.tunnel = true;  // a full-tunnel VPN: no probe, even when due
        f.uptime = 1100;
        kickAndWait(probes, true, true);
        EXPECT_EQ(f.probes.load(), 3);
        f.tunnel = false;
        f.uptime = 1101;
        kickAndWait(probes, true, true);
        EXPECT_EQ(f.probes.load(), 4);

        // Device batteries: more than 30 s while the window shows (read at 1100), more
        // than 300 s otherwise.
        EXPECT_EQ(f.devices.load(), 2);
        f.uptime = 1400;
        kickAndWait(probes, false, false);
        EXPECT_EQ(f.devices.load(), 2);
        f.uptime = 1401;
        kickAndWait(probes, false, false);
        EXPECT_EQ(f.devices.load(), 3);
    }
    EXPECT_EQ(f.drives.load(), 1);  // drives every 600 s
}

TEST(ExtrasProbes, ThePublicAddressIsLookedUpOnRequestOnly) {
    Fakes f;
    Gate gate;
    ExtrasProbes::Options o = options(f, &gate);
    std::atomic<int> lookups{0};
    std::optional<PublicAddress> answer = PublicAddress{"198.51.100.7", Date{}};
    o.readers.publicAddress = [&] { ++lookups; return answer; };
    ExtrasProbes probes(std::move(o));

    probes.kick(true, true);
    gate.waitEntered(1);  // a probe is running: the lookup does not wait for it
    std::promise<bool> first;
    probes.fetchPublicAddress([&](bool found) { first.set_value(found); });
    EXPECT_TRUE(first.get_future().get());
    ASSERT_TRUE(probes.extras().publicAddress);
    gate.open();

    answer.reset();
    std::promise<bool> second;
    probes.fetchPublicAddress([&](bool found) { second.set_value(found); });
    EXPECT_FALSE(second.get_future().get());
    ASSERT_TRUE(probes.extras().publicAddress);  // a failed lookup keeps the address
    EXPECT_EQ(probes.extras().publicAddress->ip, "198.51.100.7");
    EXPECT_EQ(lookups.load(), 2);  // probes never look it up themselves
}

}  // namespace extrasProbesTest
