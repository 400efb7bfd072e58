/*
 * Plays verdicts for the same disks over hours and days into DiskHealthState and checks which
 * events come out and what is remembered. An update compares a verdict with the saved entry for
 * its id: bad news is told promptly but not repeatedly, and good news is accepted silently after a
 * week. The entry holds the level, the counters, the wear step, the time last told and the start
 * of an improvement, so the sequence of updates in a case matters. The last case checks that this
 * memory survives saving and loading.
 */
#include "TestFolder.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Alerts/DiskHealthState.hpp"

#include <gtest/gtest.h>

namespace diskHealthStateTest {
namespace {

// This is 2027-01-15T08:00:00Z, the time that appears in the saved text below; at() adds whole or
// partial hours to it.
constexpr double t0 = 1'800'000'000.0;
Date at(double hours) { return Clock::fromSecondsSince1970(t0 + hours * 3600); }

// The level is passed in, not worked out from the wear, so a case must choose a pair that fits
// together.
DiskVerdict nvme(int wear, DiskLevel steady = DiskLevel::ok) {
    DiskVerdict v;
    v.id = "ssd:S1";
    v.isSSD = true;
    v.complete = true;
    v.wear = wear;
    v.level = v.steady = steady;
    v.counts[DiskVerdict::Counter::media] = 0;
    return v;
}

// The verdict is built by hand, so counters and level are independent. That lets a case change one
// and hold the other.
DiskVerdict external(std::uint64_t pending, std::uint64_t reallocated, DiskLevel steady, bool complete = true) {
    DiskVerdict v;
    v.id = "hdd:D1";
    v.complete = complete;
    v.level = v.steady = steady;
    v.counts = {{DiskVerdict::Counter::reallocated, reallocated},
                {DiskVerdict::Counter::pending, pending},
                {DiskVerdict::Counter::uncorrectable, 0}};
    return v;
}

using Change = DiskHealthEvent::Change;
using C = DiskVerdict::Counter;

}  // namespace

TEST(DiskHealthState, FirstSightTellsOnlyWhatIsNotOk) {
    DiskHealthState state;
    EXPECT_TRUE(state.update({}, at(0)).empty());
    EXPECT_TRUE(state.disks.empty());
    EXPECT_TRUE(state.update({nvme(10)}, at(0)).empty());
    // The disk is remembered even though nothing was reported; an empty time marks that no message
    // has gone out yet.
    EXPECT_EQ(state.disks.at("ssd:S1").told, std::nullopt);

    DiskHealthState other;
    auto events = other.update({nvme(85, DiskLevel::watch)}, at(0));
    ASSERT_EQ(events.size(), 1u);
    // With no earlier counters to compare against, growth can't be stated on first sight. The wear
    // step is still given, counted from 0 to 80.
    EXPECT_TRUE(events[0].grown.empty());
    EXPECT_EQ(events[0].wearCrossed, 80);
    EXPECT_EQ(other.disks.at("ssd:S1").told, at(0));
    EXPECT_EQ(other.disks.at("ssd:S1").wearStep, 80);

    // No judgement: skipped, the saved entry stays.
    DiskVerdict unjudged = nvme(99);
    // A verdict without a steady level must not touch the entry. Otherwise the wear of 99 would
    // raise the remembered step to 90.
    unjudged.steady.reset();
    EXPECT_TRUE(other.update({unjudged}, at(1)).empty());
    EXPECT_EQ(other.disks.at("ssd:S1").wearStep, 80);
}

TEST(DiskHealthState, WearStepsAreToldOnceAndNeverGoBack) {
    DiskHealthState state;
    state.update({nvme(79)}, at(0));
    // 80 and 90 each reach a new step. 50 does not lower the remembered step, which is why 95,
    // back in the step of 90, is silent. The step to 90 comes two hours after the one to 80 and is
    // still told, so the six-hour limit on counters does not apply to wear.
    const std::pair<int, std::optional<std::int64_t>> timeline[] = {{80, 80}, {89, std::nullopt}, {90, 90},
                                                                    {50, std::nullopt}, {95, std::nullopt}};
    double hour = 1;
    for (const auto& [wear, crossed] : timeline) {
        auto events = state.update({nvme(wear, wear >= 80 ? DiskLevel::watch : DiskLevel::ok)}, at(hour++));
        if (crossed) {
            ASSERT_EQ(events.size(), 1u) << wear;
            EXPECT_EQ(events[0].wearCrossed, crossed);
        } else {
            EXPECT_TRUE(events.empty()) << wear;
        }
    }
    EXPECT_EQ(state.disks.at("ssd:S1").wearStep, 90);
}

TEST(DiskHealthState, CounterGrowthIsToldAtMostEverySixHours) {
    DiskHealthState state;
    state.update({external(0, 0, DiskLevel::ok)}, at(0));
    auto events = state.update({external(3, 0, DiskLevel::fail)}, at(1));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].grown, (std::vector<Change>{{C::pending, 0, 3}}));

    EXPECT_TRUE(state.update({external(5, 0, DiskLevel::fail)}, at(3)).empty());
    // The silent update leaves the old count in place. Storing 5 here would lose the growth, and
    // the report at hour 8 could not say 3 to 5.
    EXPECT_EQ(state.disks.at("hdd:D1").counts.at("pending"), 3u);
    // Seven hours after the report at hour 1, so growth may be told again.
    events = state.update({external(5, 0, DiskLevel::fail)}, at(8));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].grown, (std::vector<Change>{{C::pending, 3, 5}}));

    // Exactly six hours after the last report is no longer recent.
    events = state.update({external(6, 0, DiskLevel::fail)}, at(14));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].grown, (std::vector<Change>{{C::pending, 5, 6}}));
}

TEST(DiskHealthState, ABetterLevelIsTakenAfterAWeekOfCompleteReadings) {
    DiskHealthState state;
    state.update({external(2, 0, DiskLevel::fail)}, at(0));
    // The level stays at fail although the reading is better. The reallocated count rose from 0 to
    // 1, but the last report is one hour old, so that is silent too.
    EXPECT_TRUE(state.update({external(0, 1, DiskLevel::watch)}, at(1)).empty());
    EXPECT_EQ(state.disks.at("hdd:D1").level, DiskLevel::fail);
    EXPECT_EQ(state.disks.at("hdd:D1").betterSince, at(1));
    // An incomplete reading does not move the wait.
    state.update({external(0, 1, DiskLevel::watch, false)}, at(50));
    EXPECT_EQ(state.disks.at("hdd:D1").betterSince, at(1));
    // A fail reading in between starts the wait again.
    state.update({external(2, 1, DiskLevel::fail)}, at(100));
    EXPECT_EQ(state.disks.at("hdd:D1").betterSince, std::nullopt);
    state.update({external(0, 1, DiskLevel::watch)}, at(101));
    // The wait is 168 hours from hour 101. At 167.99 the old level still holds; at 168 exactly the
    // better one is taken over, along with the lower pending count, and no event announces it.
    EXPECT_TRUE(state.update({external(0, 1, DiskLevel::watch)}, at(101 + 167.99)).empty());
    EXPECT_EQ(state.disks.at("hdd:D1").level, DiskLevel::fail);
    EXPECT_TRUE(state.update({external(0, 1, DiskLevel::watch)}, at(101 + 168)).empty());
    EXPECT_EQ(state.disks.at("hdd:D1").level, DiskLevel::watch);
    EXPECT_EQ(state.disks.at("hdd:D1").counts.at("pending"), 0u);
    EXPECT_EQ(state.disks.at("hdd:D1").betterSince, std::nullopt);
}

// The same wait applies to a lower counter when the level is unchanged, so a single low reading
// can't make a later return to 10 look like new growth.
TEST(DiskHealthState, ACounterThatGoesDownIsLoweredOnlyAfterAWeek) {
    DiskHealthState state;
    state.update({external(0, 10, DiskLevel::watch)}, at(0));
    state.update({external(0, 4, DiskLevel::watch)}, at(1));
    const DiskHealthState::Disk& disk = state.disks.at("hdd:D1");
    EXPECT_EQ(disk.level, DiskLevel::watch);
    EXPECT_EQ(disk.counts.at("reallocated"), 10u);
    EXPECT_EQ(disk.betterSince, at(1));
    // The reference above is not used after this update; the entry is looked up again.
    state.update({external(0, 4, DiskLevel::watch)}, at(1 + 168));
    EXPECT_EQ(state.disks.at("hdd:D1").counts.at("reallocated"), 4u);
}

TEST(DiskHealthState, TheFileRoundTripsAndADamagedOneIsEmpty) {
    TestFolder folder;
    DiskHealthState state;
    state.update({external(3, 0, DiskLevel::fail), nvme(85, DiskLevel::watch)}, at(0));
    // The SSD is not in this list, and its entry must stay for the comparison after loading. The
    // better reading of the hard disk starts its wait, so the file also has a betterSince to
    // carry.
    state.update({external(0, 0, DiskLevel::ok)}, at(2));
    const auto file = folder / "disk-health-mac.json";
    state.save(file);
    EXPECT_EQ(DiskHealthState::load(file), state);
    const std::string text = *Files::read(file);
    // The pending count is still 3 and the level still fail, because the better reading at hour 2
    // has only begun the week: betterSince is 10:00, told is 08:00.
    EXPECT_NE(text.find(R"("hdd:D1":{"betterSince":"2027-01-15T10:00:00Z","counts":{"pending":3,"reallocated":0,"uncorrectable":0},"level":"fail","told":"2027-01-15T08:00:00Z","wearStep":0})"),
              std::string::npos)
        << text;

    // In turn: an entry without wearStep, a level name that is not known, text cut off, and an
    // array in place of an object. One bad entry empties the whole state.
    for (const char* damaged : {R"({"disks":{"ssd:S1":{"level":"ok","counts":{}}}})",
                                R"({"disks":{"ssd:S1":{"level":"bad","counts":{},"wearStep":0}}})", "{", "[]"}) {
        ASSERT_TRUE(Files::writeAtomically(file, damaged));
        EXPECT_TRUE(DiskHealthState::load(file).disks.empty()) << damaged;
    }
}

}  // namespace diskHealthStateTest
