#include "VantorCore/Disk/DiskHistory.hpp"

#include "VantorCore/Store/Documents.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace diskHistoryTest {

namespace {

constexpr double t0 = 1'800'000'000.0;
constexpr double hour = 3600, day = 86400;
Date at(double seconds) { return Clock::fromSecondsSince1970(t0 + seconds); }

void writePoints(const TestFolder& store, const std::vector<DiskHistory::FreePoint>& points) {
    writeJSON(points, DiskHistory::freeFile(store.path()));
}

}  // namespace

TEST(DiskHistory, ComparesWithThePointClosestToTheDaysAgo) {
    TestFolder store;
    // Points of "/" 8 days, 6 days and 2 hours ago, and one of another volume.
    writePoints(store, {{at(-8 * day), "/", 12'000'000'000},
                        {at(-6 * day + 10), "/", 11'000'000'000},
                        {at(-7 * day), "/mnt/data", 1},
                        {at(-2 * hour), "/", 10'500'000'000}});
    auto change = DiskHistory::freeChange("/", 7, 10'000'000'000, at(0), store.path());
    ASSERT_TRUE(change);
    // 6 days ago less 10 s is 10 s further from 7 days ago than 8 days: 8 days wins.
    EXPECT_EQ(change->bytes, -2'000'000'000);
    EXPECT_EQ(change->since, at(-8 * day));

    // Equally close: the one earlier in the file.
    writePoints(store, {{at(-6 * day), "/", 5}, {at(-8 * day), "/", 7}});
    change = DiskHistory::freeChange("/", 7, 10, at(0), store.path());
    ASSERT_TRUE(change);
    EXPECT_EQ(change->bytes, 5);
    EXPECT_EQ(change->since, at(-6 * day));
}

TEST(DiskHistory, NothingWithoutAPointOlderThanAnHour) {
    TestFolder store;
    EXPECT_FALSE(DiskHistory::freeChange("/", 7, 10, at(0), store.path()));

    writePoints(store, {{at(-hour), "/", 1}, {at(-60), "/", 2}, {at(-3 * day), "/mnt/other", 3}});
    EXPECT_FALSE(DiskHistory::freeChange("/", 7, 10, at(0), store.path()));

    writePoints(store, {{at(-hour - 1), "/", 1}});
    EXPECT_TRUE(DiskHistory::freeChange("/", 7, 10, at(0), store.path()));

    // One malformed entry makes the whole file unreadable.
    VantorStore::writeDocumentBytes(DiskHistory::freeFile(store.path()),
                                    R"([{"date":"2027-01-01T00:00:00Z","path":"/","free":1},{"path":"/","free":2}])");
    EXPECT_FALSE(DiskHistory::freeChange("/", 7, 10, at(0), store.path()));
}

}  // namespace diskHistoryTest
