/*
 * Runs ExtrasWatcher with fake readers that count their calls, so each test can tell which
 * readings a call of gather actually made. Time is passed in as a plain number of seconds and a
 * date, which lets the tests step to exact limits without waiting. The final test uses a real
 * thread to show that two gatherings cannot overlap.
 */
#include "VantorCore/Readings/ExtrasWatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace monitorExtrasWatcherTest {
namespace {

Date when(double s) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(1'700'000'000 + s)));
}

// The readers hold a reference to this, so it must outlive the watcher, and a test can change
// probeResult or address between calls to alter what the next reading returns.
struct Counts {
    int drives = 0, devices = 0, probes = 0, lookups = 0;
    std::optional<double> probeResult = 5.0;
    std::optional<PublicAddress> address;
    double lastTimeout = 0;
};

ExtrasWatcher::Readers fakeReaders(Counts& c) {
    return ExtrasWatcher::Readers{
        [&c] { ++c.drives; return std::vector<DriveHealth>{*DriveHealth::fromLog("SSD", std::vector<std::uint8_t>(192, 0))}; },
        [&c] { ++c.devices; return std::vector<DeviceBattery>{}; },
        [&c](double timeout) { ++c.probes; c.lastTimeout = timeout; return c.probeResult; },
        [&c] { ++c.lookups; return c.address; },
    };
}

using C = ExtrasWatcher::Conditions;

}  // namespace

TEST(ExtrasWatcher, DrivesAndDevicesAtTheirOwnPace) {
    Counts c;
    ExtrasWatcher w(fakeReaders(c));
    EXPECT_TRUE(w.gather(C{}, 1000, when(0)));
    EXPECT_EQ(c.drives, 1);
    EXPECT_EQ(c.devices, 1);
    EXPECT_TRUE(w.extras().drives);
    EXPECT_TRUE(w.extras().devices);

    // Devices were last read at 1000 and this limit is exclusive, so only 1301 triggers a reading.
    // The drives follow the same rule with 600 seconds: not at 1600, but at 1601.
    w.gather(C{}, 1300, when(300));   // exactly 300 s: not yet
    EXPECT_EQ(c.devices, 1);
    w.gather(C{}, 1301, when(301));
    EXPECT_EQ(c.devices, 2);
    w.gather(C{true}, 1332, when(332));  // while watching, every 30 s
    EXPECT_EQ(c.devices, 3);
    w.gather(C{}, 1600, when(600));
    EXPECT_EQ(c.drives, 1);
    w.gather(C{}, 1601, when(601));
    EXPECT_EQ(c.drives, 2);
}

TEST(ExtrasWatcher, ProbesWhileWatchingOrForTheOfflineRule) {
    Counts c;
    ExtrasWatcher w(fakeReaders(c));
    w.gather(C{}, 0, when(0));
    EXPECT_EQ(c.probes, 0);            // nobody needs latency
    EXPECT_FALSE(w.extras().latency);

    w.gather(C{true}, 1, when(1));
    EXPECT_EQ(c.probes, 1);
    EXPECT_EQ(c.lastTimeout, 2.0);
    w.gather(C{true}, 3, when(3));     // 2 s later: not due
    EXPECT_EQ(c.probes, 1);
    c.probeResult = std::nullopt;
    // Unlike the pace of drives and devices, this limit is inclusive. The failed probe raises
    // attempts and failures but adds no sample, so the list still holds the single 5.0.
    w.gather(C{true}, 3.5, when(3.5));  // exactly 2.5 s later: due
    EXPECT_EQ(c.probes, 2);
    auto latency = w.extras().latency;
    ASSERT_TRUE(latency);
    EXPECT_EQ(latency->attempts, 2);
    EXPECT_EQ(latency->failures, 1);
    EXPECT_EQ(latency->samples, std::vector<double>{5.0});
    EXPECT_EQ(latency->date, when(3.5));

    w.gather(C{false, true}, 20, when(20));    // offline rule: every 30 s
    EXPECT_EQ(c.probes, 2);
    w.gather(C{false, true}, 33.5, when(33.5));  // exactly 30 s later: due
    EXPECT_EQ(c.probes, 3);
    // 66.5 seconds after the last probe one is long due, yet the third condition suppresses it.
    // The skipped pass does not count as a probe, so the next one half a second later runs at
    // once.
    w.gather(C{true, true, true}, 100, when(100));  // a full-tunnel VPN skips the probe
    EXPECT_EQ(c.probes, 3);
    w.gather(C{true}, 100.5, when(100.5));  // and the next pass without it probes
    EXPECT_EQ(c.probes, 4);
}

TEST(ExtrasWatcher, OldLatencyIsDroppedWhenNoProbeRuns) {
    Counts c;
    ExtrasWatcher w(fakeReaders(c));
    w.gather(C{true}, 0, when(0));
    ASSERT_TRUE(w.extras().latency);
    w.gather(C{}, 120, when(120));
    EXPECT_TRUE(w.extras().latency);   // 120 s old: kept
    w.gather(C{}, 121, when(121));
    EXPECT_FALSE(w.extras().latency);
    w.gather(C{true}, 122, when(122)); // a new history starts
    // One attempt and not two: the dropped history is not continued.
    EXPECT_EQ(w.extras().latency->attempts, 1);
}

TEST(ExtrasWatcher, AFailedLookupKeepsThePreviousAddress) {
    Counts c;
    ExtrasWatcher w(fakeReaders(c));
    c.address = PublicAddress{"198.51.100.4", when(0)};
    w.lookUpPublicAddress();
    c.address.reset();
    w.lookUpPublicAddress();
    EXPECT_EQ(c.lookups, 2);
    ASSERT_TRUE(w.extras().publicAddress);
    EXPECT_EQ(w.extras().publicAddress->ip, "198.51.100.4");
}

TEST(ExtrasWatcher, OneGatheringAtATime) {
    std::atomic<bool> inside{false}, release{false};
    ExtrasWatcher::Readers readers;
    // Only this reader is set. It blocks inside the first gather until the main thread releases
    // it, which holds that gathering open for as long as the checks need.
    readers.drives = [&] {
        inside = true;
        while (!release) std::this_thread::yield();
        return std::vector<DriveHealth>{};
    };
    ExtrasWatcher w(readers);
    std::thread first([&] { EXPECT_TRUE(w.gather(C{}, 0, when(0))); });
    while (!inside) std::this_thread::yield();
    // Must return false at once. If it waited for the first gathering, the test would hang,
    // because release is set further down on this same thread.
    EXPECT_FALSE(w.gather(C{}, 0, when(0)));
    (void)w.extras();  // the lock is free while a reading runs
    // Has to come before join, since the first thread spins in the reader until it sees this flag.
    release = true;
    first.join();
    EXPECT_TRUE(w.gather(C{}, 1, when(1)));
}

}  // namespace monitorExtrasWatcherTest
