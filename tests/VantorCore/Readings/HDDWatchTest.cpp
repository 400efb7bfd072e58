/*
 * The tests feed an HDDWatch hand-made drives, readings and times, and check what each call to
 * `update` gives back and remembers. One call takes the drives now present, any new readings, the
 * ids that were tried and the current time. It returns the readings to show and the names of
 * drives still waiting for one. `due` and `busy` judge a drive by what earlier updates stored
 * under its id, so the order of the calls in a test is part of what it checks.
 */
#include "VantorCore/Readings/HDDWatch.hpp"

#include <gtest/gtest.h>

namespace hddWatchTest {
namespace {

// The offset is in seconds from a fixed moment, so no result depends on the real clock.
Date when(double s = 0) { return Clock::fromSecondsSince1970(1'700'000'000 + s); }

HDDHealth::Unit unit(const std::string& id, std::optional<std::uint64_t> activity) {
    return HDDHealth::Unit{id, "Disk " + id, activity};
}

HDDHealth reading(const std::string& id, std::optional<std::uint64_t> reallocated, double at,
                  std::optional<std::uint64_t> crc = 0) {
    // Pending and uncorrectable stay at 0, so `warning()` and `failing()` can only react to the
    // two counters a test passes in.
    HDDHealth h;
    h.id = id;
    h.name = "Disk " + id;
    h.passed = true;
    h.reallocated = reallocated;
    h.pending = 0;
    h.uncorrectable = 0;
    h.crcErrors = crc;
    h.date = when(at);
    return h;
}

TEST(HDDWatch, BusyOnlyWhenTheCounterMovedSinceTheLastCheck) {
    HDDWatch w;
    EXPECT_TRUE(w.due(unit("a", 1), when()));
    EXPECT_FALSE(w.busy(unit("a", 1)));  // seen for the first time
    HDDWatch::Result first = w.update({unit("a", 1), unit("b", std::nullopt)}, {}, {}, when());
    EXPECT_EQ(first.waiting, (std::vector<std::string>{"Disk a", "Disk b"}));
    EXPECT_TRUE(first.readings.empty());
    EXPECT_FALSE(w.busy(unit("a", 1)));  // idle
    EXPECT_TRUE(w.busy(unit("a", 2)));
    EXPECT_FALSE(w.busy(unit("b", std::nullopt)));  // no statistics: never busy
    // A check without an activity value keeps the one recorded before.
    w.update({unit("a", std::nullopt)}, {}, {}, when(60));
    EXPECT_EQ(w.lastActivity.at("a"), 1u);
    EXPECT_TRUE(w.busy(unit("a", 5)));
}

TEST(HDDWatch, DueAnHourAfterTheLastTryEvenWhenTheClockWentBack) {
    HDDWatch w;
    // The drive is listed as tried but brings no reading, which starts the hour without ending the
    // wait.
    w.update({unit("a", 1)}, {}, {"a"}, when(1000));
    EXPECT_FALSE(w.due(unit("a", 2), when(1000 + 3599)));
    EXPECT_TRUE(w.due(unit("a", 2), when(1000 + 3600)));
    // Here -1000 seconds have passed since the last try, which counts as less than an hour.
    EXPECT_FALSE(w.due(unit("a", 2), when(0)));         // the clock went back
    EXPECT_FALSE(w.due(unit("a", 2), when(1000 + 3599.5)));
    // A try that gave no reading still counts; the drive stays waiting.
    HDDWatch::Result r = w.update({unit("a", 2)}, {}, {}, when(1100));
    EXPECT_EQ(r.waiting, std::vector<std::string>{"Disk a"});
    // The update at 1100 named no tried ids, so the time of the try stays at 1000.
    EXPECT_EQ(w.lastTry.at("a"), when(1000));
}

TEST(HDDWatch, BaselinesComeFromThePreviousStoredReading) {
    HDDWatch w;
    std::vector<HDDHealth::Unit> units{unit("a", 1)};
    HDDWatch::Result r1 = w.update(units, {reading("a", 5, 0, 2)}, {"a"}, when(0));
    ASSERT_EQ(r1.readings.size(), 1u);
    EXPECT_FALSE(r1.readings[0].reallocatedBefore);
    EXPECT_TRUE(r1.readings[0].warning());

    HDDWatch::Result r2 = w.update(units, {reading("a", 7, 3600, 3)}, {"a"}, when(3600));
    EXPECT_EQ(r2.readings[0].reallocatedBefore, 5u);
    EXPECT_EQ(r2.readings[0].crcErrorsBefore, 2u);
    // Reallocated grew from 5 to 7 and CRC errors from 2 to 3. The third reading repeats 7 and 3,
    // so with a baseline of 7 it only warns.
    EXPECT_TRUE(r2.readings[0].failing());

    HDDWatch::Result r3 = w.update(units, {reading("a", 7, 7200, 3)}, {"a"}, when(7200));
    EXPECT_EQ(r3.readings[0].reallocatedBefore, 7u);
    EXPECT_TRUE(r3.readings[0].warning());

    // A check without a new reading shows the stored one, however old.
    HDDWatch::Result idle = w.update(units, {}, {}, when(90000));
    EXPECT_EQ(idle.readings, r3.readings);

    // A stored reading without `reallocated` gives the next one no baseline.
    HDDWatch other;
    other.update(units, {reading("a", std::nullopt, 0, std::nullopt)}, {"a"}, when(0));
    HDDWatch::Result next = other.update(units, {reading("a", 3, 3600)}, {"a"}, when(3600));
    EXPECT_FALSE(next.readings[0].reallocatedBefore);
    EXPECT_FALSE(next.readings[0].crcErrorsBefore);
}

TEST(HDDWatch, AnUnpluggedDriveIsForgotten) {
    HDDWatch w;
    w.update({unit("a", 1), unit("b", 1)}, {reading("a", 5, 0), reading("b", 0, 0)}, {"a", "b"}, when(0));
    HDDWatch::Result gone = w.update({unit("b", 2)}, {}, {}, when(60));
    EXPECT_EQ(gone.readings.size(), 1u);
    // Leaving "a" out of the units clears it from all three maps at once.
    EXPECT_FALSE(w.lastTry.count("a") || w.lastActivity.count("a") || w.readings.count("a"));

    HDDWatch::Result back = w.update({unit("a", 9), unit("b", 2)}, {}, {}, when(120));
    EXPECT_EQ(back.waiting, std::vector<std::string>{"Disk a"});
    EXPECT_FALSE(w.busy(unit("a", 9)));
    // The old try at 0 was only 121 seconds ago, so the drive is due only because that entry was
    // dropped.
    EXPECT_TRUE(w.due(unit("a", 10), when(121)));
    HDDWatch::Result read = w.update({unit("a", 10), unit("b", 2)}, {reading("a", 6, 180)}, {"a"}, when(180));
    EXPECT_FALSE(read.readings[0].reallocatedBefore);  // a fresh start: no baseline
    EXPECT_EQ(read.readings[0].id, "a");              // in unit order
}

}  // namespace
}  // namespace hddWatchTest
