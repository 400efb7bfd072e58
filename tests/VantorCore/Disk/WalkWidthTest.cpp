/*
 * Checks the rule that picks the number of walking threads from how long the file system calls had
 * to wait. Measurements are gathered in a WalkWaits until it is full; walkWidth then turns them,
 * the previous width and the limits into the next width and a mark for a seeking disk.
 */
#include "VantorCore/Disk/WalkWidth.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using DiskUsage::WalkWaits;
using DiskUsage::WalkWidth;

// `waits` waits that took `share` of 1 s of calls, and as many times per read.
WalkWaits seen(std::int64_t waits, double share, std::vector<std::chrono::nanoseconds> perRead = {}) {
    WalkWaits w;
    w.calls = 4096;
    w.waits = waits;
    w.called = 1s;
    // The product is in fractional seconds and needs the cast to whole nanoseconds: a share of
    // 0.25 becomes 250 ms.
    w.waited = std::chrono::duration_cast<std::chrono::nanoseconds>(share * 1s);
    w.perRead = std::move(perRead);
    return w;
}

std::vector<std::chrono::nanoseconds> reads(std::size_t count, std::chrono::nanoseconds each) {
    return std::vector<std::chrono::nanoseconds>(count, each);
}

TEST(WalkWidth, FollowsTheShareOfTimeTheCallsWaitAndNarrowsOnASeekingDisk) {
    // In order: the cores, the most threads, and the width for a seeking disk. The widths below
    // fit cores / (1 - share), up to the most: 8 / 0.75 = 10.7 gives 11, and 8 / 0.5 gives 16.
    const DiskUsage::WalkLimits limits{8, 16, 2};
    struct Case {
        const char* what;
        WalkWaits seen;
        WalkWidth before;
        WalkWidth after;
    };
    // Nine reads each. The fifth in order decides: 4 ms in the first list, 200 µs in the second,
    // although the second's average is about 45 ms.
    std::vector<std::chrono::nanoseconds> mostlySlow = reads(4, 200us), mostlyFast = reads(5, 200us);
    for (auto t : {4ms, 5ms, 6ms, 9ms, 12ms}) mostlySlow.push_back(t);
    for (int i = 0; i < 4; ++i) mostlyFast.push_back(100ms);
    // Seven reads of 8 ms are too few to call it a seeking disk, eight of 3 ms are enough. The
    // mark also stays until enough fast reads speak against it.
    const Case cases[] = {
        {"warm: the processor bounds it", seen(0, 0), {16, false}, {8, false}},
        {"nothing timed", WalkWaits{}, {12, false}, {8, false}},
        {"a quarter waiting", seen(16, 0.25, reads(16, 100us)), {8, false}, {11, false}},
        {"half waiting", seen(16, 0.5, reads(16, 100us)), {8, false}, {16, false}},
        {"only waiting: no more than most", seen(16, 1.0, reads(16, 500us)), {8, false}, {16, false}},
        {"a few slow reads do not make a seeking disk", seen(16, 0.9, reads(7, 8ms)), {16, false}, {16, false}},
        {"milliseconds per read", seen(16, 0.9, reads(8, 3ms)), {16, false}, {2, true}},
        {"the median decides: mostly slow", seen(16, 0.9, mostlySlow), {16, false}, {2, true}},
        {"the median decides: mostly fast", seen(16, 0.5, mostlyFast), {16, false}, {16, false}},
        {"kept while too few waits tell", seen(3, 0.9, reads(3, 100us)), {2, true}, {2, true}},
        {"left when the reads are fast", seen(16, 0.5, reads(8, 400us)), {2, true}, {16, false}},
    };
    for (const Case& c : cases) {
        const WalkWidth after = DiskUsage::walkWidth(c.seen, c.before, limits);
        EXPECT_EQ(after.threads, c.after.threads) << c.what;
        EXPECT_EQ(after.seeks, c.after.seeks) << c.what;
    }
}

TEST(WalkWidth, AMachineWithMoreCoresThanTheMostKeepsItsCores) {
    // Twelve cores exceed the most of 8, so the cores become the upper bound.
    EXPECT_EQ(DiskUsage::walkWidth(seen(16, 0.9), {8, false}, {12, 8, 2}).threads, 12);
    EXPECT_EQ(DiskUsage::walkWidth(seen(16, 0.5), {1, false}, {1, 16, 2}).threads, 2);
}

TEST(WalkWidth, DecidesAfterSixteenWaitsOrFourThousandCalls) {
    WalkWaits w;
    // Both counts are one short of their limit. Adding a single wait fills it although the calls
    // stay at 4095.
    w.calls = 4095;
    w.waits = 15;
    EXPECT_FALSE(w.full());
    WalkWaits more;
    more.waits = 1;
    more.called = 3ms;
    more.perRead = {1ms};
    w.add(more);
    EXPECT_TRUE(w.full());
    EXPECT_EQ(w.called, 3ms);
    EXPECT_EQ(w.perRead.size(), 1u);
    w = WalkWaits{};
    w.calls = 4096;
    EXPECT_TRUE(w.full());
}

}  // namespace
