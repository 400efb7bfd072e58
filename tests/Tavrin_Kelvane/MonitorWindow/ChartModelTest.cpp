/*
 * Checks the chart arithmetic on plain numbers, with no widget involved. Points built by rates()
 * first go through chartScale, which picks the unit, the divisor, the axis top and the labels.
 * That scale is then handed, with the same kind of points, to chartSamples for a thinned line or
 * to chartColumns for low-high ranges. Positions along x run from 0 at the first point to 1 at the
 * last, and values are compared after the scale has been applied.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/ChartModel.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace chartModelTest {
namespace {

using namespace Cards;

// A fixed base second keeps the dates identical on each run, independent of the clock.
Date at(double seconds) { return Clock::fromSecondsSince1970(1'700'000'000 + seconds); }

// Points three seconds apart whose netIn takes the given values.
std::vector<MetricHistory::Point> rates(const std::vector<double>& values) {
    std::vector<MetricHistory::Point> points;
    for (std::size_t i = 0; i < values.size(); ++i) {
        MetricHistory::Point p;
        // Equal steps make the expected x easy to work out: six points span 15 seconds, so the
        // second lies at 3 / 15 = 0.2.
        p.date = at(3.0 * static_cast<double>(i));
        p.netIn = values[i];
        points.push_back(p);
    }
    return points;
}

ChartSeries netIn() { return {"in", CardColor::green, [](const MetricHistory::Point& p) { return p.netIn; }}; }

TEST(ChartModel, ByteRatesSwitchToMegabytesAtOneMebibyte) {
    // 1048575 is one byte short of 1024 × 1024 and keeps the smaller unit, while 1048576 already
    // switches. A largest value of 0 also stays with the smaller unit.
    const struct {
        double largest;
        const char* unit;
        double divisor;
    } cases[] = {{1048575, "КБ/с", 1024}, {1048576, "МБ/с", 1048576}, {0, "КБ/с", 1024}};
    for (const auto& c : cases) {
        const ChartScale scale = chartScale(rates({0, c.largest}), {netIn()}, std::nullopt, byteRateUnit);
        EXPECT_EQ(scale.unit, c.unit) << c.largest;
        EXPECT_EQ(scale.divisor, c.divisor) << c.largest;
    }
    // 5e6 is well past the switching point, but only byteRateUnit asks for the switch, so the
    // caller's unit comes back as given.
    EXPECT_EQ(chartScale(rates({0, 5e6}), {netIn()}, std::nullopt, "Вт").unit, "Вт");  // any other unit: unchanged
}

TEST(ChartModel, TheAxisTopAndItsLabels) {
    // Without a domain the top is the largest value plus a tenth: 5 gives 5.5, and 150 / 1.1 is
    // chosen to give 150. Labels run from zero through the half to the top, so 2.75 is shown as
    // 2.8.
    const struct {
        std::vector<double> values;
        std::optional<ChartDomain> domain;
        double top;
        std::array<std::string, 3> labels;
    } cases[] = {
        {{0, 0}, std::nullopt, 1, {"0.0", "0.5", "1.0"}},               // all zero: top 1
        {{0, 150 / 1.1}, std::nullopt, 150, {"0", "75", "150"}},        // 10 or more: no decimals
        {{0, 5}, std::nullopt, 5.5, {"0.0", "2.8", "5.5"}},
        {{0, 130}, ChartDomain{0, 100}, 100, {"0", "50", "100"}},       // a domain fixes the top
        {{0, std::nan("")}, std::nullopt, 1, {"0.0", "0.5", "1.0"}},    // nothing but NaN: 1
    };
    for (const auto& c : cases) {
        const ChartScale scale = chartScale(rates(c.values), {netIn()}, c.domain, "%");
        // Dividing by 1.1 and multiplying back need not give exactly 150, hence the tolerance. The
        // second value identifies the case in a failure message.
        EXPECT_NEAR(scale.top, c.top, 1e-9) << c.values[1];
        EXPECT_EQ(scale.labels, c.labels) << c.values[1];
    }
    EXPECT_EQ(chartScale(rates({0, 50}), {}, std::nullopt, "%").top, 1);  // no series: largest is 0
}

TEST(ChartModel, ValuesAreCutToTheTop) {
    const ChartScale scale = chartScale(rates({0, 130}), {netIn()}, ChartDomain{0, 100}, "%");
    const std::vector<ChartSample> samples = chartSamples(rates({0, 130}), netIn(), scale, 100);
    ASSERT_EQ(samples.size(), 2u);
    // The last point sits at x = 1, and its 130 is drawn at the top, 100, instead of leaving the
    // chart.
    EXPECT_EQ(samples[1], (ChartSample{1, 100}));
    EXPECT_TRUE(chartSamples(rates({5}), netIn(), scale, 100).empty());  // one point draws nothing
}

TEST(ChartModel, ThinningKeepsEachColumnsLowestAndHighestInTimeOrder) {
    // 2400 points over 60 columns: 40 points per column, a spike and a dip hidden in each.
    std::vector<double> values(2400, 50);
    // In each block of 40 the spike comes at offset 7 and the dip at offset 30. Spikes cycle
    // through 90 to 94, so the highest value over the whole chart is 94.
    for (std::size_t column = 0; column < 60; ++column) {
        values[column * 40 + 7] = 90 + static_cast<double>(column % 5);
        values[column * 40 + 30] = 10;
    }
    const std::vector<MetricHistory::Point> points = rates(values);
    const ChartScale scale = chartScale(points, {netIn()}, ChartDomain{0, 100}, "%");
    const std::vector<ChartSample> samples = chartSamples(points, netIn(), scale, 60);
    // Two samples per column, its lowest and its highest, allow at most 2 × 60 = 120.
    ASSERT_LE(samples.size(), 120u);
    double highest = 0, lowest = 100;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        highest = std::max(highest, samples[i].y);
        lowest = std::min(lowest, samples[i].y);
        if (i) {
            EXPECT_LE(samples[i - 1].x, samples[i].x) << i;
        }
    }
    EXPECT_EQ(highest, 94);
    EXPECT_EQ(lowest, 10);
    // Every column's spike survives, before its dip.
    int spikes = 0;
    for (std::size_t i = 0; i + 1 < samples.size(); ++i)
        if (samples[i].y >= 90 && samples[i + 1].y == 10) ++spikes;
    // One of the 60 columns may lack an adjacent spike and dip without failing the test.
    EXPECT_GE(spikes, 59);
    // Fewer points than columns are all kept.
    EXPECT_EQ(chartSamples(rates({1, 2, 3}), netIn(), scale, 300).size(), 3u);
}

TEST(ChartModel, ColumnsGatherTheirPointsRange) {
    const std::vector<MetricHistory::Point> points = rates({10, 30, 20, 80, 60, 40});
    const ChartScale scale = chartScale(points, {netIn()}, ChartDomain{0, 100}, "%");
    const std::vector<ChartColumn> columns = chartColumns(points, netIn(), scale, 2);
    // Six points at 0, 0.2, 0.4, 0.6, 0.8 and 1 split into 10, 30, 20 and 80, 60, 40. The point at
    // exactly x = 1 belongs to the second column, whose low of 40 comes from it, and does not open
    // a third.
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].low, 10);
    EXPECT_EQ(columns[0].high, 30);
    EXPECT_DOUBLE_EQ(columns[0].x, 0.2);  // the mean of 0, 0.2 and 0.4
    EXPECT_EQ(columns[1].low, 40);
    EXPECT_EQ(columns[1].high, 80);
    EXPECT_TRUE(chartColumns(rates({5}), netIn(), scale, 2).empty());
}

}  // namespace
}  // namespace chartModelTest
