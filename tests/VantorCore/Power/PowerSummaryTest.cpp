/*
 * Calls PowerSummary::read on temporary folders, some empty and some filled with stored days or
 * outages, and checks how a period is cut into bars and summed up. The caller passes the time zone
 * and the present moment, so no result depends on the machine's own clock. Day records feed the
 * totals and bars, and the main measure among the totals decides whose seconds count as a bar's
 * coverage. Two tests build a summary by hand to check the estimate and the JSON form.
 */
#include "VantorCore/Power/PowerSummary.hpp"

#include "TestFolder.hpp"
#include "VantorCore/Power/PowerFixture.hpp"
#include "VantorCore/Power/PowerHistory.hpp"

#include <gtest/gtest.h>

namespace powerSummaryTest {
namespace {

using namespace powerFixture;

// Local midnight here is 23:00Z in winter and 22:00Z in summer, and the two yearly clock changes
// give days of 23 and 25 hours.
const std::string berlin = "Europe/Berlin";

std::vector<double> lengths(const PowerSummary& s) {
    std::vector<double> out;
    for (const auto& b : s.bars) out.push_back(b.length);
    return out;
}

// `step` is the bar length asked for in seconds, which `read` may widen, and 0 asks for none.
// `count` is the full number of bars, even where `lengths` names just the first few.
struct Bars {
    const char* name;
    const char* from;
    const char* to;
    double step;
    std::vector<double> lengths;  // every bar's, or only the first ones when `some`
    size_t count;
};

TEST(PowerSummary, CutsBarsByTheWidenedStepAtLocalMidnights) {
    // Thirty days in hours are widened to weeks: the period opens on a Monday at noon local time,
    // so its first bar runs 6.5 days (561,600 s) to the next Monday's midnight, three full weeks
    // follow, and 2.5 days (216,000 s) remain. Cuts follow the local calendar and not a fixed
    // number of seconds, hence 82,800 s for the spring day and 90,000 s for the autumn one.
    const Bars cases[] = {
        {"aDayInHours", "2026-03-09T23:00:00Z", "2026-03-10T23:00:00Z", 3600, {3600, 3600}, 24},
        {"aDayAskedInMinutesIsOneWeekBar", "2026-03-09T23:00:00Z", "2026-03-10T23:00:00Z", 60, {86'400}, 1},
        {"twoHoursAskedWithNoStepIsOneWeekBar", "2026-03-10T10:00:00Z", "2026-03-10T12:00:00Z", 0, {7200}, 1},
        {"oneHourAskedWithNoStepIsFiveMinuteBars", "2026-03-10T10:00:00Z", "2026-03-10T11:00:00Z", 0, {300, 300}, 12},
        {"thirtyDaysInHoursAreWeeks", "2026-06-01T10:00:00Z", "2026-07-01T10:00:00Z", 3600,
         {561'600, 604'800, 604'800, 604'800, 216'000}, 5},
        {"aFirstDayFrom14hIs10HoursAndSpringLosesAnHour", "2026-03-27T13:00:00Z", "2026-03-30T22:00:00Z", 86'400,
         {36'000, 86'400, 82'800, 86'400}, 4},
        {"autumnGainsAnHour", "2026-10-24T12:00:00Z", "2026-10-26T23:00:00Z", 86'400, {36'000, 90'000, 86'400}, 3},
        {"twoDaysAskedAsOneBarEach", "2026-03-09T23:00:00Z", "2026-03-13T23:00:00Z", 172'800, {172'800, 172'800}, 2},
    };
    TestFolder dir;
    for (const Bars& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is empty: bars are cut from the period alone and exist without any
        // measurement.
        const PowerSummary s = PowerSummary::read(at(c.from), at(c.to), c.step, berlin, at(c.to), dir.path());
        ASSERT_EQ(s.bars.size(), c.count);
        const std::vector<double> got = lengths(s);
        // The count asserted above keeps this slice inside the vector.
        EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + static_cast<long>(c.lengths.size())), c.lengths);
        EXPECT_EQ(s.bars.front().start, at(c.from));
        double sum = 0;
        for (double l : got) sum += l;
        EXPECT_EQ(sum, Clock::secondsBetween(at(c.from), at(c.to))) << "the last bar ends at the period's end";
    }
}

TEST(PowerSummary, AYearAskedInDaysGetsWeeklyBarsFromLocalMidnights) {
    TestFolder dir;
    const PowerSummary s =
        PowerSummary::read(at("2025-03-10T11:00:00Z"), at("2026-03-10T11:00:00Z"), 86'400, berlin, at("2026-03-10T11:00:00Z"), dir.path());
    // One day per bar is widened to a week here. The period starts and ends in the middle of a
    // week, so 51 full weeks sit between two partial bars.
    ASSERT_EQ(s.bars.size(), 53u);
    EXPECT_EQ(s.bars[0].length, 561'600);   // Monday noon to the next Monday's midnight
    EXPECT_EQ(s.bars[1].length, 604'800);
    EXPECT_EQ(s.bars[2].length, 601'200);   // the week in which summer time begins
    EXPECT_EQ(s.bars[32].length, 608'400);  // and the one in which it ends
    EXPECT_EQ(s.bars[52].length, 129'600);  // the last Monday to the period's end
}

TEST(PowerSummary, AnEmptyOrFuturePeriodHasNothingMeasured) {
    TestFolder dir;
    const Date now = at("2026-03-10T12:00:00Z");
    // An end before the start collapses the period to zero length instead of failing, and
    // coverage() then gives 0 although no time has elapsed to divide by.
    const PowerSummary backwards = PowerSummary::read(at("2026-03-11T00:00:00Z"), at("2026-03-10T00:00:00Z"), 3600, berlin, now, dir.path());
    EXPECT_EQ(backwards.from, backwards.to);
    EXPECT_TRUE(backwards.bars.empty());
    EXPECT_TRUE(backwards.totals.empty());
    EXPECT_EQ(backwards.elapsed, 0);
    EXPECT_EQ(backwards.coverage(), 0);

    // A period that has not begun still gets its 24 bars, but elapsed stops at 0 and does not turn
    // negative. Without totals main() is empty.
    const PowerSummary future = PowerSummary::read(at("2026-03-11T23:00:00Z"), at("2026-03-12T23:00:00Z"), 3600, berlin, now, dir.path());
    EXPECT_EQ(future.elapsed, 0);
    ASSERT_EQ(future.bars.size(), 24u);
    for (const auto& b : future.bars) EXPECT_EQ(b.coverage, 0);
    EXPECT_FALSE(future.main());
}

// A day of the store with UPS and Mac meters, and one with only Mac and charger ones.
const char* upsDay =
    R"([{"covered":300.0,"length":300,"mac":{"maxW":40.0,"seconds":300.0,"wh":3.0},"start":"2026-03-10T10:00:00Z",)"
    R"("ups":{"maxW":80.0,"seconds":150.0,"wh":3.0},"upsEstimated":true},)"
    R"({"covered":300.0,"length":300,"mac":{"maxW":50.0,"seconds":300.0,"wh":4.0},"start":"2026-03-10T11:55:00Z"},)"
    R"({"covered":600.0,"length":3600,"start":"2026-03-10T12:00:00Z","ups":{"maxW":60.0,"seconds":600.0,"wh":9.0}}])";
const char* laptopDay =
    R"([{"charger":{"maxW":60.0,"seconds":300.0,"wh":5.0},"covered":300.0,"length":300,"mac":{"maxW":20.0,"seconds":300.0,"wh":1.5},)"
    R"("start":"2026-03-10T10:00:00Z"}])";

TEST(PowerSummary, SumsTotalsAndBarsByTheMainMeasure) {
    TestFolder dir;
    put(PowerHistory::dayFile(dir.path(), "2026-03-10"), upsDay);
    // The present lies in the middle of the third bar, so the four hourly bars include two that
    // have passed, one under way and one still to come.
    const Date from = at("2026-03-10T10:00:00Z"), to = at("2026-03-10T14:00:00Z"), now = at("2026-03-10T12:30:00Z");
    const PowerSummary s = PowerSummary::read(from, to, 3600, berlin, now, dir.path());
    ASSERT_EQ(s.totals.size(), 2u);
    // The UPS sums are 3 + 9 Wh = 0.012 kWh over 150 + 600 = 750 s, an average of 12 × 3600 / 750
    // = 57.6 W. One estimated record is enough to mark the whole total as estimated.
    EXPECT_EQ(s.totals[0], (PowerSummary::Total{PowerMeasure::ups, 0.012, 750, 57.6, 80, true}));
    EXPECT_EQ(s.totals[1], (PowerSummary::Total{PowerMeasure::mac, 0.007, 600, 42, 50, false}));
    EXPECT_EQ(s.main()->measure, PowerMeasure::ups);
    // The covered time adds up the records' own `covered` values, 300 + 300 + 600, whichever
    // meters they hold. Elapsed is 10:00 to 12:30.
    EXPECT_EQ(s.covered, 1200);
    EXPECT_EQ(s.elapsed, 9000);
    ASSERT_EQ(s.bars.size(), 4u);
    EXPECT_EQ(s.bars[0].wh, (std::map<PowerMeasure, double>{{PowerMeasure::ups, 3}, {PowerMeasure::mac, 3}}));
    EXPECT_DOUBLE_EQ(s.bars[0].coverage, 150.0 / 3600);  // only the UPS's seconds count
    EXPECT_EQ(s.bars[1].wh, (std::map<PowerMeasure, double>{{PowerMeasure::mac, 4}}));
    // The Mac was measured in this hour, but the UPS is the main measure and has no seconds here,
    // so the bar keeps its 4 Wh and has no coverage.
    EXPECT_EQ(s.bars[1].coverage, 0);
    EXPECT_DOUBLE_EQ(s.bars[2].coverage, 600.0 / 1800);  // half of it has passed
    EXPECT_EQ(s.bars[3].coverage, 0);                    // still to come
    EXPECT_EQ(s.bars[3].wh.size(), 0u);
    EXPECT_EQ(s.mainFirst().front().measure, PowerMeasure::ups);

    TestFolder laptop;
    put(PowerHistory::dayFile(laptop.path(), "2026-03-10"), laptopDay);
    const PowerSummary l = PowerSummary::read(from, to, 3600, berlin, now, laptop.path());
    ASSERT_EQ(l.totals.size(), 2u);
    // The totals keep a fixed order with the Mac before the charger, even though the charger is
    // the main measure; mainFirst() is what moves it to the front.
    EXPECT_EQ(l.totals[0].measure, PowerMeasure::mac);
    EXPECT_EQ(l.main()->measure, PowerMeasure::charger);
    EXPECT_EQ(l.mainFirst()[0].measure, PowerMeasure::charger);
    EXPECT_EQ(l.mainFirst()[1].measure, PowerMeasure::mac);
}

TEST(PowerSummary, EstimatesTheWholePeriodOnlyFromEnoughMeasuredTime) {
    PowerSummary week;
    week.from = at("2026-03-02T00:00:00Z");
    week.to = at("2026-03-09T00:00:00Z");
    week.elapsed = 7 * 86'400;
    // 24 kWh in two measured days make 84 kWh for the seven days of the period, which equals 500 W
    // over 168 hours.
    PowerSummary::Total total{PowerMeasure::ups, 24, 2 * 86'400, 500, 700, false};
    ASSERT_TRUE(week.estimateKWh(total));
    EXPECT_DOUBLE_EQ(*week.estimateKWh(total), 84);
    // Five measured hours are too few for this week and six are enough. A total without an average
    // gives no estimate, however long it was measured.
    total.seconds = 5 * 3600;
    EXPECT_FALSE(week.estimateKWh(total));
    total.seconds = 6 * 3600;
    EXPECT_TRUE(week.estimateKWh(total));
    total.averageW.reset();
    EXPECT_FALSE(week.estimateKWh(total));
}

TEST(PowerSummary, ListsTheOutagesOfThePeriodNewestFirst) {
    TestFolder dir;
    // The file lists the outages oldest first. The one of 1 March ended before the period began
    // and drops out; the last has no end yet and is still listed, first in the result.
    put(PowerHistory::outageFile(dir.path()),
        R"([{"end":"2026-03-01T10:10:00Z","endPercent":90,"lastSeen":"2026-03-01T10:09:00Z","lowest":88,"start":"2026-03-01T10:00:00Z","startPercent":100,"ups":"U"},)"
        R"({"end":"2026-03-10T08:10:00Z","endPercent":90,"lastSeen":"2026-03-10T08:09:00Z","lowest":88,"start":"2026-03-10T08:00:00Z","startPercent":100,"ups":"U"},)"
        R"({"lastSeen":"2026-03-10T11:59:00Z","lowest":60,"start":"2026-03-10T11:00:00Z","startPercent":100,"ups":"U"}])");
    const Date now = at("2026-03-10T12:00:00Z");
    const PowerSummary s = PowerSummary::read(at("2026-03-09T23:00:00Z"), now, 3600, berlin, now, dir.path());
    ASSERT_EQ(s.outages.size(), 2u);
    EXPECT_EQ(s.outages[0].start, at("2026-03-10T11:00:00Z"));
    EXPECT_FALSE(s.outages[0].end);
    EXPECT_EQ(s.outages[1].start, at("2026-03-10T08:00:00Z"));
}

TEST(PowerSummary, EncodesAsItsRecord) {
    PowerSummary s;
    s.from = at("2026-03-10T00:00:00Z");
    s.to = at("2026-03-10T01:00:00Z");
    s.totals.push_back({PowerMeasure::mac, 0.01, 3600, 10, 12, false});
    s.bars.push_back({s.from, 3600, {{PowerMeasure::mac, 10}, {PowerMeasure::charger, 2}}, 1});
    const std::string json = *Json::toJson(s, Json::Form::wire);
    // Unlike the store form, the wire form does not sort its keys, and it writes whole numbers
    // without a decimal point. Empty fields such as `outages` and the zero `covered` are still
    // written.
    EXPECT_EQ(json,
              R"({"from":"2026-03-10T00:00:00Z","to":"2026-03-10T01:00:00Z","totals":[{"measure":"mac","kwh":0.01,"seconds":3600,)"
              R"("averageW":10,"maxW":12,"estimated":false}],"bars":[{"start":"2026-03-10T00:00:00Z","length":3600,)"
              R"("wh":{"mac":10,"charger":2},"coverage":1}],"covered":0,"elapsed":0,"outages":[]})");
    EXPECT_EQ(Json::fromJson<PowerSummary>(json, Json::Form::wire), s);
}

}  // namespace
}  // namespace powerSummaryTest
