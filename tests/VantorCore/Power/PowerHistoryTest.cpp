/*
 * Drives a history object with hand-made dates and uptimes, so no test waits for real time, and
 * compares the JSON it leaves in a fresh temporary folder byte for byte. Samples go in through
 * `record`, which pairs each one with the sample before it; `save` then brings day files and the
 * outage list to disk, and `compact` thins out or deletes old days. The static readers work from a
 * folder alone, while the member ones also see what is still in memory. Because whole files are
 * compared, a change in key order, number format or bucket length shows up here as a failure.
 */
#include "VantorCore/Power/PowerHistory.hpp"

#include "TestFolder.hpp"
#include "VantorCore/Power/PowerListFile.hpp"
#include "VantorCore/Power/PowerFixture.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace powerHistoryTest {
namespace {

using namespace powerFixture;
namespace fs = std::filesystem;

// A sample with only the `mac` measure set, so that the expected JSON has a `mac` object and no
// other measure. 36 W is the usual argument because it gives round energies: 36 W × 10 s / 3600 =
// 0.1 Wh.
PowerSample watts(double mac) {
    PowerSample s;
    s.mac = mac;
    return s;
}

// Goes through seconds since 1970 so that steps can be fractional or negative; the "backwards"
// case passes −3.
Date plus(Date d, double seconds) { return Clock::fromSecondsSince1970(Clock::secondsSince1970(d) + seconds); }

// Two samples: the interval from `first` to `first + wallStep`, with uptime moving by
// `uptimeStep`; the day files as saved afterwards.
struct Interval {
    // Shown through `SCOPED_TRACE`, so a failure inside the shared loop names its case.
    const char* name;
    const char* first;
    // Kept apart from the uptime step so that a case can make the two clocks disagree, as a
    // changed wall clock would.
    double wallStep;
    double uptimeStep;
    const char* day;       // the day file that should hold it, or "" for none at all
    const char* expected;  // that file's whole content
};

// An interval counts only if wall clock and uptime agree, time runs forwards and it lasts at most
// 30 s: 30 s is kept, 31 s leaves no file. It is never split. All of it goes to the five-minute
// bucket that holds its midpoint, and that bucket's date picks the day file.
TEST(PowerHistory, RecordsOnlyPlainTicksIntoTheBucketOfTheirMidpoint) {
    // For the energies, 36 W over 30 s is 1080 J, or 0.3 Wh, and over 20 s it is 0.2 Wh. For the
    // midpoints, 12:04:50 plus 10 s is 12:05:00, which already belongs to the later bucket, and
    // 23:59:50 plus 15 s is 00:00:05 on the next day, so 2026-03-11 gets all 30 s.
    const Interval cases[] = {
        {"thirtySeconds", "2026-03-10T12:00:00Z", 30, 30, "2026-03-10",
         R"([{"covered":30.0,"length":300,"mac":{"maxW":36.0,"seconds":30.0,"wh":0.3},"start":"2026-03-10T12:00:00Z"}])"},
        {"thirtyOneSeconds", "2026-03-10T12:00:00Z", 31, 31, "", ""},
        {"wallTenUptimeTwenty", "2026-03-10T12:00:00Z", 10, 20, "", ""},
        {"backwards", "2026-03-10T12:00:00Z", -3, 3, "", ""},
        {"acrossTheFiveMinutes", "2026-03-10T12:04:50Z", 20, 20, "2026-03-10",
         R"([{"covered":20.0,"length":300,"mac":{"maxW":36.0,"seconds":20.0,"wh":0.2},"start":"2026-03-10T12:05:00Z"}])"},
        {"acrossMidnight", "2026-03-10T23:59:50Z", 30, 30, "2026-03-11",
         R"([{"covered":30.0,"length":300,"mac":{"maxW":36.0,"seconds":30.0,"wh":0.3},"start":"2026-03-11T00:00:00Z"}])"},
    };
    for (const Interval& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder and history for each case: the checks for a missing `days` folder, and for
        // exactly one file in it, would fail on anything left by the case before.
        TestFolder dir;
        PowerHistory history(dir.path());
        const Date first = at(c.first);
        history.record(watts(36), std::nullopt, first, 500);
        // Forced, so that a missing folder proves there was nothing to write, not just that the
        // save was put off.
        history.save(first, 60, true);
        EXPECT_FALSE(fs::exists(dir / "days")) << "the first sample only sets the start";
        history.record(watts(36), std::nullopt, plus(first, c.wallStep), 500 + c.uptimeStep);
        history.save(plus(first, c.wallStep), 60, true);
        // A rejected interval must not even create the `days` folder. An empty file for the day
        // would fail here too.
        if (std::string(c.day).empty()) {
            EXPECT_FALSE(fs::exists(dir / "days"));
        } else {
            EXPECT_EQ(text(PowerHistory::dayFile(dir.path(), c.day)), c.expected);
            // Counts the entries as well, so that an interval written to both days around
            // midnight, or a temporary file left behind, is noticed.
            EXPECT_EQ(std::distance(fs::directory_iterator(dir / "days"), fs::directory_iterator()), 1);
        }
    }
}

// Each interval takes its values from the sample that ends it: the empty first sample only marks
// the start, and the watts given at +10 s fill the ten seconds before. 72 W × 10 s is 0.2 Wh and
// 36 W × 10 s is 0.1 Wh.
TEST(PowerHistory, AddsEveryMeasureAndBatteryTimeToOneBucket) {
    TestFolder dir;
    PowerHistory history(dir.path());
    const Date t = at("2026-03-10T12:00:00Z");
    history.record({}, std::nullopt, t, 100);
    PowerSample ups;
    ups.ups = 72;
    ups.upsEstimated = true;
    ups.mac = 36;
    // Zero is a measured value, not a missing one: the charger gets an object with 10 seconds and
    // 0 Wh, whereas an unset measure leaves no key at all.
    ups.charger = 0;
    history.record(ups, std::nullopt, plus(t, 10), 110);
    PowerSample onBattery;  // no watts at all, yet on UPS battery
    // Battery time alone is enough to count an interval as covered. With the one before it that
    // makes 20 s, though each measure has only 10.
    onBattery.onUPSBattery = true;
    history.record(onBattery, std::nullopt, plus(t, 20), 120);
    history.record({}, std::nullopt, plus(t, 30), 130);  // no watts, on mains: nothing
    history.save(plus(t, 30), 60, true);
    EXPECT_EQ(text(PowerHistory::dayFile(dir.path(), "2026-03-10")),
              R"([{"charger":{"maxW":0.0,"seconds":10.0,"wh":0.0},"covered":20.0,"length":300,)"
              R"("mac":{"maxW":36.0,"seconds":10.0,"wh":0.1},"onBattery":10.0,"start":"2026-03-10T12:00:00Z",)"
              R"("ups":{"maxW":72.0,"seconds":10.0,"wh":0.2},"upsEstimated":true}])");
}

// Day files are held back between unforced saves, since they change with nearly every tick. A
// changed outage list is written by the next save, forced or not, because the power may fail
// before another one comes.
TEST(PowerHistory, DayFilesWaitForTheirTurnWhileOutagesGoAtOnce) {
    TestFolder dir;
    PowerHistory history(dir.path());
    const Date t = at("2026-03-10T12:00:00Z");
    // Starts the waiting time for day files. With 60 passed, the save 7 s later is too early for
    // the day and the one after 61 s writes it.
    history.save(t, 60, false);  // the first save of a process
    history.record(watts(36), std::nullopt, plus(t, 1), 100);
    history.record(watts(36), std::nullopt, plus(t, 4), 103);
    PowerReading lost = upsReading(true, 97);
    // The outage comes from the UPS reading alone, as the sample's own `onUPSBattery` stays false.
    // One reading sets both the start and `lastSeen` to 12:00:07.
    history.record(watts(36), lost, plus(t, 7), 106);
    history.save(plus(t, 7), 60, false);
    EXPECT_FALSE(fs::exists(PowerHistory::dayFile(dir.path(), "2026-03-10")));
    EXPECT_EQ(text(PowerHistory::outageFile(dir.path())),
              R"([{"lastSeen":"2026-03-10T12:00:07Z","lowest":97,"start":"2026-03-10T12:00:07Z","startPercent":97,"ups":"Eaton 5E"}])");
    history.save(plus(t, 61), 60, false);
    EXPECT_TRUE(fs::exists(PowerHistory::dayFile(dir.path(), "2026-03-10")));
}

// Outage tracking: each case feeds readings at the given seconds after 12:00 and expects
// the outage list as the file holds it after a forced save.
struct Track {
    const char* name;
    // Seconds after 12:00 with the reading at that moment; `nullopt` stands for a tick that
    // brought no UPS reading.
    std::vector<std::pair<double, std::optional<PowerReading>>> readings;
    const char* expected;
};

// An outage opens at the first UPS reading on battery, and each further one moves `lastSeen` and
// lowers `lowest`. The gap between `lastSeen` and the return of mains decides about `offFrom`:
// from 12:01:00 to 12:03:00 is 120 s and sets nothing, one second more sets it to `lastSeen`.
// After more than a day the old outage is closed at its `lastSeen`, without an `endPercent`, and a
// new one begins.
TEST(PowerHistory, TracksOutagesFromUPSReadingsOnly) {
    const Track cases[] = {
        {"aLaptopBatteryNeverOpensOne",
         {{0, upsReading(true, 80, PowerReading::Kind::battery)}, {3, upsReading(true, 79, PowerReading::Kind::battery)}},
         "<missing>"},
        {"mainsBackAfter120SecondsIsNotOff",
         {{0, upsReading(true, 100)}, {60, upsReading(true, 90)}, {180, upsReading(false, 91)}},
         R"([{"end":"2026-03-10T12:03:00Z","endPercent":91,"lastSeen":"2026-03-10T12:01:00Z","lowest":90,)"
         R"("start":"2026-03-10T12:00:00Z","startPercent":100,"ups":"Eaton 5E"}])"},
        {"mainsBackAfter121SecondsWasOff",
         {{0, upsReading(true, 100)}, {60, upsReading(true, 90)}, {181, upsReading(false, 91)}},
         R"([{"end":"2026-03-10T12:03:01Z","endPercent":91,"lastSeen":"2026-03-10T12:01:00Z","lowest":90,)"
         R"("offFrom":"2026-03-10T12:01:00Z","start":"2026-03-10T12:00:00Z","startPercent":100,"ups":"Eaton 5E"}])"},
        {"aDayLaterItIsANewOutage",
         {{0, upsReading(true, 100)}, {86'401, upsReading(true, 50)}},
         R"([{"end":"2026-03-10T12:00:00Z","lastSeen":"2026-03-10T12:00:00Z","lowest":100,"start":"2026-03-10T12:00:00Z",)"
         R"("startPercent":100,"ups":"Eaton 5E"},{"lastSeen":"2026-03-11T12:00:01Z","lowest":50,)"
         R"("start":"2026-03-11T12:00:01Z","startPercent":50,"ups":"Eaton 5E"}])"},
        {"noReadingChangesNothing", {{0, upsReading(true, 100)}, {3, std::nullopt}, {6, std::nullopt}},
         R"([{"lastSeen":"2026-03-10T12:00:00Z","lowest":100,"start":"2026-03-10T12:00:00Z","startPercent":100,"ups":"Eaton 5E"}])"},
    };
    for (const Track& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        PowerHistory history(dir.path());
        const Date t = at("2026-03-10T12:00:00Z");
        // The same seconds serve as uptime, so both clocks agree. Some steps are longer than the
        // 30 s a bucket accepts, yet the outage is still followed: that limit applies to watts,
        // not to UPS readings.
        for (const auto& [seconds, reading] : c.readings) history.record(watts(36), reading, plus(t, seconds), seconds);
        history.save(plus(t, c.readings.back().first), 60, true);
        EXPECT_EQ(text(PowerHistory::outageFile(dir.path())), c.expected);
    }
}

// Two kinds of broken file are kept apart. One that reads but does not decode is renamed with its
// content intact, and a new list starts. One that cannot be read may still hold good data, so the
// history keeps its own outages in memory and joins them with the file once it can be read.
TEST(PowerHistory, AnUndecodableOutageFileIsSetAsideAndAnUnreadableOneIsMergedOnceItReads) {
    const Date t = at("2026-03-10T12:00:00Z");
    {
        TestFolder dir;
        // JSON cut off in the middle of an object: readable as text, but not decodable.
        put(PowerHistory::outageFile(dir.path()), "[{\"start\":");
        PowerHistory history(dir.path());
        EXPECT_TRUE(history.outages().empty());
        history.record({}, upsReading(true, 99), t, 0);
        history.save(t, 60, false);
        EXPECT_NE(text(PowerHistory::outageFile(dir.path())).find("\"startPercent\":99"), std::string::npos);
        // Counted so that the test also fails if no copy was kept or if the file was set aside
        // twice.
        int aside = 0;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().starts_with("outages.json.damaged-")) {
                ++aside;
                EXPECT_EQ(text(e.path()), "[{\"start\":");
            }
        EXPECT_EQ(aside, 1);
    }
    {
        TestFolder dir;
        const fs::path file = PowerHistory::outageFile(dir.path());
        // A directory under the file's name makes reading fail without touching permissions, which
        // would not stop a test run as root.
        fs::create_directories(file);  // there, but not a file that reads
        PowerHistory history(dir.path());
        history.record({}, upsReading(true, 99), t, 0);
        // Mains are back, so this outage is already complete when the save fails to store it. It
        // must still survive in memory until the later merge.
        history.record({}, upsReading(false, 100), plus(t, 3), 3);
        history.save(plus(t, 3), 60, true);
        EXPECT_TRUE(fs::is_directory(file)) << "a file that cannot be read is never overwritten";
        // Works because the directory is still empty; `fs::remove` throws on one with content.
        fs::remove(file);
        put(file, R"([{"end":"2026-01-01T10:05:00Z","lastSeen":"2026-01-01T10:05:00Z","lowest":80,)"
                  R"("start":"2026-01-01T10:00:00Z","startPercent":100,"ups":"Old"}])");
        history.record({}, upsReading(true, 98), plus(t, 6), 6);
        history.save(plus(t, 6), 60, true);
        const std::vector<PowerOutage> merged = PowerListFile::peek<PowerOutage>(file);
        // The one from the file, the finished one held in memory and the one opened at +6 s, in
        // order of their start. `ASSERT` because the lines below index into the list.
        ASSERT_EQ(merged.size(), 3u);
        EXPECT_EQ(merged[0].ups, "Old");
        EXPECT_EQ(merged[1].start, t);
        EXPECT_EQ(merged[1].endPercent, 100);
        EXPECT_EQ(merged[2].start, plus(t, 6));
    }
}

// Both limits are tested from each side: 33 and 31 days for compaction, 731 and 729 for deletion.
// Compacting joins the five-minute buckets of an hour into one of 3600 s, where seconds and energy
// add up and `maxW` keeps the highest value.
TEST(PowerHistory, CompactsDaysAfter32DaysAndDeletesThemAfter730) {
    TestFolder dir;
    const Date now = at("2026-03-10T12:00:00Z");
    // The first two buckets share the hour from 10:00 and become one with 300 + 150 = 450 s
    // covered. Each has a measure the other lacks, so both must carry over unchanged, as must
    // `onBattery` and the estimated flag. The third starts at 11:00 and stays on its own.
    const std::string fine =
        R"([{"covered":300.0,"length":300,"mac":{"maxW":40.0,"seconds":300.0,"wh":2.0},"start":"2026-02-05T10:00:00Z"},)"
        R"({"covered":150.0,"length":300,"onBattery":150.0,"start":"2026-02-05T10:05:00Z","ups":{"maxW":90.0,"seconds":150.0,"wh":3.0},"upsEstimated":true},)"
        R"({"covered":300.0,"length":300,"mac":{"maxW":30.0,"seconds":300.0,"wh":1.5},"start":"2026-02-05T11:00:00Z"}])";
    put(PowerHistory::dayFile(dir.path(), "2026-02-05"), fine);  // 33 days old
    const std::string recent = R"([{"covered":300.0,"length":300,"start":"2026-02-07T10:00:00Z"}])";
    put(PowerHistory::dayFile(dir.path(), "2026-02-07"), recent);  // 31 days old: still fine
    put(PowerHistory::dayFile(dir.path(), "2024-03-09"), "[]");   // 731 days old
    put(PowerHistory::dayFile(dir.path(), "2024-03-11"), "[]");   // 729 days old
    // Its content would decode as an empty day, but its name is no date, so compaction has to
    // leave it alone.
    put(dir / "days/notes.json", "[]");
    PowerHistory history(dir.path());
    history.compact(now);
    EXPECT_EQ(text(PowerHistory::dayFile(dir.path(), "2026-02-05")),
              R"([{"covered":450.0,"length":3600,"mac":{"maxW":40.0,"seconds":300.0,"wh":2.0},"onBattery":150.0,)"
              R"("start":"2026-02-05T10:00:00Z","ups":{"maxW":90.0,"seconds":150.0,"wh":3.0},"upsEstimated":true},)"
              R"({"covered":300.0,"length":3600,"mac":{"maxW":30.0,"seconds":300.0,"wh":1.5},"start":"2026-02-05T11:00:00Z"}])");
    EXPECT_EQ(text(PowerHistory::dayFile(dir.path(), "2026-02-07")), recent);
    EXPECT_FALSE(fs::exists(PowerHistory::dayFile(dir.path(), "2024-03-09")));
    EXPECT_TRUE(fs::exists(PowerHistory::dayFile(dir.path(), "2024-03-11")));
    EXPECT_TRUE(fs::exists(dir / "days/notes.json"));
}

// Compacting the file while newer intervals for the same day sit in memory would mix two bucket
// lengths, so a day with unsaved changes is passed over until it has been saved.
TEST(PowerHistory, ADirtyOldDayIsLeftForALaterCompaction) {
    TestFolder dir;
    const std::string fine = R"([{"covered":300.0,"length":300,"start":"2026-02-05T09:00:00Z"}])";
    put(PowerHistory::dayFile(dir.path(), "2026-02-05"), fine);
    const Date old = at("2026-02-05T10:00:00Z");
    PowerHistory history(dir.path());
    history.record(watts(36), std::nullopt, old, 0);
    history.record(watts(36), std::nullopt, plus(old, 3), 3);  // the day is now dirty, in memory
    history.compact(at("2026-03-10T12:00:00Z"));
    // Byte for byte as before: neither compacted nor already joined with the 3 s in memory.
    EXPECT_EQ(text(PowerHistory::dayFile(dir.path(), "2026-02-05")), fine);
    // The save adds the new bucket to the one on disk instead of replacing the file. 36 W × 3 s
    // gives the 0.03 Wh.
    history.save(plus(old, 3), 60, true);
    EXPECT_EQ(text(PowerHistory::dayFile(dir.path(), "2026-02-05")),
              R"([{"covered":300.0,"length":300,"start":"2026-02-05T09:00:00Z"},)"
              R"({"covered":3.0,"length":300,"mac":{"maxW":36.0,"seconds":3.0,"wh":0.03},"start":"2026-02-05T10:00:00Z"}])");
    history.compact(at("2026-03-10T12:00:00Z"));
    EXPECT_NE(text(PowerHistory::dayFile(dir.path(), "2026-02-05")).find("\"length\":3600"), std::string::npos)
        << "once saved it is compacted";
}

// The readers cap a long range at 1825 days before its end, leave out a bucket that starts exactly
// at the end, and skip a file that does not decode. The member reader also adds days that exist
// only in memory.
TEST(PowerHistory, ReadsAtMostTheLast1825DaysAndItsOwnUnsavedDays) {
    TestFolder dir;
    // The five years back to 2021-03-10 include one leap day: 5 × 365 + 1 = 1826 days, one too
    // many. Each file has its own `covered` value, which tells below which of them were read.
    const Date to = at("2026-03-10T00:00:00Z");
    put(PowerHistory::dayFile(dir.path(), "2021-03-10"), R"([{"covered":1.0,"length":300,"start":"2021-03-10T00:00:00Z"}])");  // 1826 days back
    put(PowerHistory::dayFile(dir.path(), "2021-03-12"), R"([{"covered":2.0,"length":300,"start":"2021-03-12T00:00:00Z"}])");  // 1824
    put(PowerHistory::dayFile(dir.path(), "2026-03-09"), R"([{"covered":3.0,"length":300,"start":"2026-03-09T23:55:00Z"}])");
    put(PowerHistory::dayFile(dir.path(), "2026-03-10"), R"([{"covered":4.0,"length":300,"start":"2026-03-10T00:00:00Z"}])");  // at `to`: out
    put(PowerHistory::dayFile(dir.path(), "2026-01-01"), "not json");
    // Asks for ten years, so the cap and not the given start decides what is left out.
    const std::vector<PowerBucket> read = PowerHistory::buckets(at("2016-03-10T00:00:00Z"), to, dir.path());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].covered, 2.0);
    EXPECT_EQ(read[1].covered, 3.0);
    EXPECT_TRUE(fs::exists(PowerHistory::dayFile(dir.path(), "2026-01-01"))) << "readers move nothing";

    PowerHistory history(dir.path());
    const Date t = at("2026-03-08T12:00:00Z");
    history.record(watts(36), std::nullopt, t, 0);
    history.record(watts(36), std::nullopt, plus(t, 3), 3);
    const std::vector<PowerBucket> mine = history.buckets(at("2026-03-08T00:00:00Z"), to);
    ASSERT_EQ(mine.size(), 2u) << "the unsaved day beside the saved one";
    // The 3 s from 12:00:00 fall into the bucket that starts there, so its start equals `t`.
    EXPECT_EQ(mine[0].start, t);
    EXPECT_EQ(mine[1].covered, 3.0);
    // Reading must not save as a side effect.
    EXPECT_FALSE(fs::exists(PowerHistory::dayFile(dir.path(), "2026-03-08")));
}

// An outage still open in the file may belong to a writer that has stopped. Readers treat it as
// going on up to 600 s after `lastSeen`, and after that as having ended at `lastSeen`.
TEST(PowerHistory, AStaleOpenOutageEndsAtItsLastSeenForReaders) {
    TestFolder dir;
    put(PowerHistory::outageFile(dir.path()),
        R"([{"lastSeen":"2026-03-10T11:50:00Z","lowest":70,"start":"2026-03-10T11:00:00Z","startPercent":100,"ups":"U"}])");
    const Date now = at("2026-03-10T12:00:01Z");  // 601 s after lastSeen
    // At 601 s the outage counts as 11:00 to 11:50, so a range from 11:49 still meets it and one
    // from 11:51 does not. At 600 s it reaches up to the present, and the same range from 11:51
    // finds it.
    EXPECT_EQ(PowerHistory::outages(at("2026-03-10T11:49:00Z"), now, now, dir.path()).size(), 1u);
    EXPECT_TRUE(PowerHistory::outages(at("2026-03-10T11:51:00Z"), now, now, dir.path()).empty());
    const Date fresh = at("2026-03-10T12:00:00Z");  // 600 s: still going
    EXPECT_EQ(PowerHistory::outages(at("2026-03-10T11:51:00Z"), fresh, fresh, dir.path()).size(), 1u);
}

// One save covers two days, and the failure of the first must not stop the second.
TEST(PowerHistory, AnUnreadableDayLosesItsIntervalsButNotTheOthers) {
    TestFolder dir;
    fs::create_directories(PowerHistory::dayFile(dir.path(), "2026-03-10"));
    PowerHistory history(dir.path());
    const Date t = at("2026-03-10T23:59:54Z");
    history.record(watts(36), std::nullopt, t, 0);
    history.record(watts(36), std::nullopt, plus(t, 3), 3);   // into the unreadable day: lost
    // Runs from 23:59:57 to 00:00:06 with its midpoint at 00:00:01.5, so all 9 s go to 2026-03-11,
    // including the three before midnight: 36 W × 9 s = 0.09 Wh.
    history.record(watts(36), std::nullopt, plus(t, 12), 12); // midpoint past midnight
    history.save(plus(t, 12), 60, true);
    EXPECT_TRUE(fs::is_directory(PowerHistory::dayFile(dir.path(), "2026-03-10")));
    EXPECT_EQ(text(PowerHistory::dayFile(dir.path(), "2026-03-11")),
              R"([{"covered":9.0,"length":300,"mac":{"maxW":36.0,"seconds":9.0,"wh":0.09},"start":"2026-03-11T00:00:00Z"}])");
}

}  // namespace
}  // namespace powerHistoryTest
