/*
 * Checks how a summary of energy bars and outages becomes the marks, unit and rules of a chart.
 * Each test builds a summary by hand, turns it into a model for the Berlin time zone and compares
 * exact instants and values, so the UTC times are chosen around local midnights and the change to
 * summer time.
 */
#include "Tavrin_Kelvane/PowerHistory/PowerChartModel.hpp"

#include "Tavrin_Kelvane/PowerHistory/PowerViewFixture.hpp"

#include <gtest/gtest.h>

namespace powerChartModelTest {
namespace {

using namespace powerViewFixture;

// The other measure is 1 in each bar, so a model that read the wrong one would show it. Without wh
// the ups entry stays absent, which differs from a measured zero.
PowerSummary::Bar bar(const char* start, double length, std::optional<double> wh, double coverage) {
    PowerSummary::Bar b;
    b.start = at(start);
    b.length = length;
    if (wh) b.wh[PowerMeasure::ups] = *wh;
    b.wh[PowerMeasure::mac] = 1;
    b.coverage = coverage;
    return b;
}

TEST(PowerChartModel, HourlyBarsInWattHoursAndDailyOnesInKilowattHours) {
    PowerSummary day;
    day.from = at("2026-03-09T23:00:00Z");
    day.to = at("2026-03-10T23:00:00Z");
    // The coverages stand on both sides of one half: 0.49 sets the mark's flag, 0.5 does not. The
    // bar without a reading still keeps its hour, with height 0.
    day.bars = {bar("2026-03-09T23:00:00Z", 3600, 120, 0.49), bar("2026-03-10T00:00:00Z", 3600, std::nullopt, 0.5)};
    const PowerChartModel hours = PowerChartModel::of(day, PowerMeasure::ups, "Europe/Berlin");
    EXPECT_EQ(hours.unit, "Вт·ч");
    EXPECT_FALSE(hours.weekly);
    ASSERT_EQ(hours.marks.size(), 2u);
    EXPECT_EQ(hours.marks[0], (PowerChartModel::Mark{at("2026-03-09T23:00:00Z"), at("2026-03-10T00:00:00Z"), 120, true}));
    EXPECT_EQ(hours.marks[1], (PowerChartModel::Mark{at("2026-03-10T00:00:00Z"), at("2026-03-10T01:00:00Z"), 0, false}));

    PowerSummary week;
    week.from = at("2026-03-22T23:00:00Z");
    week.to = at("2026-03-29T22:00:00Z");
    // 82,800 seconds are 23 hours, so the mark ends at the next local midnight, 22:00 UTC.
    week.bars = {bar("2026-03-28T23:00:00Z", 82'800, 2500, 1)};  // the day summer time begins
    const PowerChartModel days = PowerChartModel::of(week, PowerMeasure::ups, "Europe/Berlin");
    EXPECT_EQ(days.unit, "кВт·ч");
    EXPECT_EQ(days.marks[0], (PowerChartModel::Mark{at("2026-03-28T23:00:00Z"), at("2026-03-29T22:00:00Z"), 2.5, false}))
        << "one calendar day wide";
    EXPECT_EQ(PowerChartModel::of(PowerSummary{}, PowerMeasure::ups).unit, "кВт·ч") << "no bars";
}

TEST(PowerChartModel, WeeksAreRectanglesOfNineTenthsAndOutagesRuleFromThePeriodStart) {
    PowerSummary range;
    range.from = at("2026-01-01T10:00:00Z");
    range.to = at("2026-05-31T10:00:00Z");
    // Seven days are 604,800 seconds; nine tenths of them are the 544,320 expected below.
    range.bars = {bar("2026-01-01T10:00:00Z", 604'800, 7000, 1)};
    PowerOutage before, inside;
    before.start = at("2025-12-31T22:00:00Z");
    inside.start = at("2026-02-01T08:00:00Z");
    // The second outage began twelve hours before the period, so its rule is moved to the period's
    // start; the rules keep the order of the outages.
    range.outages = {inside, before};
    const PowerChartModel weeks = PowerChartModel::of(range, PowerMeasure::ups, "Europe/Berlin");
    EXPECT_TRUE(weeks.weekly);
    EXPECT_EQ(weeks.unit, "кВт·ч");
    EXPECT_EQ(weeks.marks[0], (PowerChartModel::Mark{range.from, plus(range.from, 544'320), 7, false}));
    EXPECT_EQ(weeks.rules, (std::vector<Date>{inside.start, range.from}));
}

}  // namespace
}  // namespace powerChartModelTest
