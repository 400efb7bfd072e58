/*
 * Checks the stored history of free space and of folder sizes: what gets recorded, how long it
 * stays, and which earlier entry a present value is compared with. Every call receives its own
 * time and store folder, so nothing depends on the real clock or on the user's data. Free points
 * are kept per volume path, while snapshots are also told apart by an access key. An unreadable
 * free-space file yields no comparison, and it is set aside before a new one is written.
 */
#include "VantorCore/Disk/DiskHistory.hpp"

#include "VantorCore/Store/Documents.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace diskHistoryTest {

namespace {

constexpr double t0 = 1'800'000'000.0;
constexpr double hour = 3600, day = 86400;
// Times are offsets in seconds from one fixed moment that plays the part of now; negative ones lie
// in the past.
Date at(double seconds) { return Clock::fromSecondsSince1970(t0 + seconds); }

// Writes the file directly, past the spacing and expiry rules of recordFree, so a test can set up
// any history.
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
    // The point of /mnt/data is exactly 7 days old and would win if the volume were ignored. The
    // change is the present value less the old one: 10 less 12 billion is -2 billion.
    auto change = DiskHistory::freeChange("/", 7, 10'000'000'000, at(0), store.path());
    ASSERT_TRUE(change);
    // 6 days ago less 10 s is 10 s further from 7 days ago than 8 days: 8 days wins.
    EXPECT_EQ(change->bytes, -2'000'000'000);
    EXPECT_EQ(change->since, at(-8 * day));

    // Equally close: the one earlier in the file.
    writePoints(store, {{at(-6 * day), "/", 5}, {at(-8 * day), "/", 7}});
    // Both points are one day off the target of 7 days, so 10 - 5 = 5 comes from the first entry,
    // although it is the younger one.
    change = DiskHistory::freeChange("/", 7, 10, at(0), store.path());
    ASSERT_TRUE(change);
    EXPECT_EQ(change->bytes, 5);
    EXPECT_EQ(change->since, at(-6 * day));
}

TEST(DiskHistory, NothingWithoutAPointOlderThanAnHour) {
    TestFolder store;
    // A store without a file is simply a history without points.
    EXPECT_FALSE(DiskHistory::freeChange("/", 7, 10, at(0), store.path()));

    // A point exactly an hour old doesn't count yet, and the older point belongs to another
    // volume.
    writePoints(store, {{at(-hour), "/", 1}, {at(-60), "/", 2}, {at(-3 * day), "/mnt/other", 3}});
    EXPECT_FALSE(DiskHistory::freeChange("/", 7, 10, at(0), store.path()));

    // One second more than an hour is sufficient.
    writePoints(store, {{at(-hour - 1), "/", 1}});
    EXPECT_TRUE(DiskHistory::freeChange("/", 7, 10, at(0), store.path()));

    // One malformed entry makes the whole file unreadable.
    VantorStore::writeDocumentBytes(DiskHistory::freeFile(store.path()),
                                    R"([{"date":"2027-01-01T00:00:00Z","path":"/","free":1},{"path":"/","free":2}])");
    // The first entry alone is about two weeks old and would have given an answer; the missing
    // date in the second discards both.
    EXPECT_FALSE(DiskHistory::freeChange("/", 7, 10, at(0), store.path()));
}

}  // namespace diskHistoryTest

namespace diskHistoryTest {

namespace {

// The volume path serves as the path of the root node too, so it becomes the key under which a
// snapshot keeps the root's size.
DiskUsage::Report reportOf(const std::string& volume, const std::string& key, std::int64_t bytes) {
    DiskUsage::Report report;
    report.volume.path = volume;
    report.accessKey = key;
    report.root = DiskUsage::Node{"v", volume, bytes, 1, {}, std::nullopt, true, 0};
    return report;
}

}  // namespace

TEST(DiskHistory, FreePointsAnHourApartKeptThirtyDays) {
    TestFolder store;
    DiskHistory::recordFree({{"/", 1}, {"/mnt/d", 2}, {"/", 3}}, at(0), store.path());
    // 59 minutes after the last point of this volume is too soon, so 4 is dropped; at exactly one
    // hour 5 is accepted.
    DiskHistory::recordFree({{"/", 4}}, at(59 * 60), store.path());
    DiskHistory::recordFree({{"/", 5}}, at(hour), store.path());
    auto points = VantorStore::readDocument<std::vector<DiskHistory::FreePoint>>(DiskHistory::freeFile(store.path()));
    ASSERT_TRUE(points);
    // Three points remain: one for / and one for /mnt/d from the first call, then the 5. The
    // repeated / in the first call adds no extra point.
    ASSERT_EQ(points->size(), 3u);
    EXPECT_EQ((*points)[2].free, 5);

    // A point exactly 30 days old goes; one a second younger stays.
    DiskHistory::recordFree({}, at(30 * day), store.path());
    points = VantorStore::readDocument<std::vector<DiskHistory::FreePoint>>(DiskHistory::freeFile(store.path()));
    // Points recorded at the start are now 30 days old and gone, the one from an hour later stays.
    // A call with no volumes still prunes.
    ASSERT_EQ(points->size(), 1u);
    EXPECT_EQ((*points)[0].free, 5);
}

TEST(DiskHistory, AnUnreadableFileIsSetAsideBeforeItIsWritten) {
    TestFolder store;
    const auto file = DiskHistory::freeFile(store.path());
    // The entry lacks its date, so the file doesn't parse.
    VantorStore::writeDocumentBytes(file, R"([{"path":"/","free":2}])");
    DiskHistory::recordFree({{"/", 7}}, at(0), store.path());
    auto points = VantorStore::readDocument<std::vector<DiskHistory::FreePoint>>(file);
    ASSERT_TRUE(points);
    // Only the new point is there; nothing is salvaged from the old file.
    EXPECT_EQ(points->size(), 1u);
    int setAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        // The old content survives beside the new file under a name with this prefix.
        if (entry.path().filename().string().starts_with("free.json.bad-")) ++setAside;
    }
    EXPECT_EQ(setAside, 1);
}

TEST(DiskHistory, SnapshotsPerDayAndAccessAndTheWeekOldBaseline) {
    TestFolder store;
    EXPECT_EQ(DiskHistory::fileName("/"), "startup");
    // Slashes become underscores, which turns a volume path into a single file name.
    EXPECT_EQ(DiskHistory::fileName("/Volumes/Backup"), "_Volumes_Backup");

    DiskHistory::recordSnapshot(reportOf("/", "-", 60 * 1048576), at(-8 * day), store.path());
    DiskHistory::recordSnapshot(reportOf("/", "-", 70 * 1048576), at(-6 * day + 10), store.path());
    DiskHistory::recordSnapshot(reportOf("/", "fda", 80 * 1048576), at(-6 * day + 20), store.path());
    DiskHistory::recordSnapshot(reportOf("/", "-", 90 * 1048576), at(-hour), store.path());
    // Two snapshots fall on the same day, but under different access keys, so both are kept.
    EXPECT_EQ(DiskHistory::snapshots("/", store.path()).size(), 4u);

    // Closest to a week ago among those at least 20 hours old, same access only.
    auto base = DiskHistory::baseline("/", "-", at(0), store.path());
    ASSERT_TRUE(base);
    // The snapshot from 8 days ago is 86400 seconds off a week, the later one 86410. The one from
    // an hour ago is too young to be a baseline.
    EXPECT_EQ(base->date, at(-8 * day));
    EXPECT_EQ(base->sizes.at("/"), 60 * 1048576);
    EXPECT_EQ(DiskHistory::baseline("/", "fda", at(0), store.path())->date, at(-6 * day + 20));
    // A key never recorded has no baseline; scans with other access would show differences that
    // are no real change.
    EXPECT_FALSE(DiskHistory::baseline("/", "fda+user", at(0), store.path()));

    // A second scan on the same day under the same access replaces that day's snapshot.
    DiskHistory::recordSnapshot(reportOf("/", "-", 95 * 1048576), at(-hour + 60), store.path());
    EXPECT_EQ(DiskHistory::snapshots("/", store.path()).size(), 4u);
    // Under 50 MiB the root is not kept.
    EXPECT_TRUE(DiskHistory::snapshots("/", store.path()).back().sizes.contains("/"));

    // At most 40: the oldest goes.
    TestFolder many;
    // Each round uses its own key, so no snapshot replaces another of the same day, and the times
    // run from 41 hours ago to one hour ago.
    for (int i = 0; i < 41; ++i) {
        DiskHistory::recordSnapshot(reportOf("/mnt/d", "k" + std::to_string(i), 1), at(-hour * (41 - i)), many.path());
    }
    auto kept = DiskHistory::snapshots("/mnt/d", many.path());
    ASSERT_EQ(kept.size(), 40u);
    // k0 was the oldest and had to go; the list runs from old to new.
    EXPECT_EQ(kept.front().accessKey, "k1");
}

}  // namespace diskHistoryTest
