/*
 * Checks which kind of part a metric becomes in the menu bar: a chart, a traffic display, a text
 * with an optional symbol, or nothing when its value is absent. The table runs the choice over a
 * calm snapshot with twenty history points and three traffic samples, changing the snapshot where
 * a case needs a missing reading. A separate test varies the number of history points to pin down
 * the chart's window.
 */
#include "LabelSamples.hpp"

#include "Tavrin_Kelvane/MenuBar/BarPart.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

namespace barPartTest {
namespace {

using namespace labelSamples;
using enum BarMetric;

// The cpu values of history(count)'s points first to last, counting from 1.
std::vector<double> cpuOfPoints(int first, int last) {
    std::vector<double> values;
    // Point 7 gives 0.35 and point 20 gives 1.0. The doubles are compared exactly, so this formula
    // has to stay in step with the sample history.
    for (int i = first; i <= last; ++i) values.push_back(0.05 * i);
    return values;
}

// The fields from metric to ownItem are inputs to the choice; part is the expected outcome, empty
// when the metric must show nothing.
struct Case {
    const char* name;
    BarMetric metric;
    bool charts;
    NetworkStyle style;
    bool ownItem;
    std::function<void(VantorSnapshot&)> change;
    std::optional<BarPart> part;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

const auto unchanged = [](VantorSnapshot&) {};
const auto withoutSensors = [](VantorSnapshot& s) { s.sensors.reset(); };

constexpr auto numbers = NetworkStyle::numbers;
constexpr auto bars = NetworkStyle::bars;

class BarPartRules : public ::testing::TestWithParam<Case> {};

TEST_P(BarPartRules, PickChartTrafficOrText) {
    const Case& c = GetParam();
    VantorSnapshot snapshot = calmSnapshot();
    c.change(snapshot);
    // Twenty points are more than a chart takes, so the chart cases also show that the oldest six
    // are left out.
    EXPECT_EQ(makeBarPart(c.metric, c.charts, c.style, snapshot, history(20), traffic(3, 10, 20), c.ownItem), c.part);
}

// Equals the samples of traffic(3, 10, 20) above; change the two together.
const std::vector<TrafficHistory::Sample> threeSamples(3, {10, 20});

INSTANTIATE_TEST_SUITE_P(
    Metrics, BarPartRules,
    ::testing::Values(
        // The gauge stands for cpu in the main item; its own item shows the chip.
        Case{"cpuInTheMainItem", cpu, false, numbers, false, unchanged, TextPart{std::nullopt, "43%"}},
        Case{"cpuInItsOwnItem", cpu, false, numbers, true, unchanged, TextPart{"cpu", "43%"}},
        Case{"memory", memory, false, numbers, false, unchanged, TextPart{"memorychip", "8.0/16 ГБ"}},
        // Charts: only cpu and memory, from the last fourteen of twenty points.
        Case{"cpuChart", cpu, true, numbers, false, unchanged, ChartPart{"cpu", cpuOfPoints(7, 20)}},
        Case{"cpuChartInItsOwnItem", cpu, true, numbers, true, unchanged, ChartPart{"cpu", cpuOfPoints(7, 20)}},
        Case{"memoryChart", memory, true, numbers, false, unchanged,
             ChartPart{"memorychip", std::vector<double>(14, 0.5)}},
        Case{"chartsLeaveTemperatureAText", temperature, true, numbers, false, unchanged,
             TextPart{"thermometer.medium", "54°"}},
        // Traffic: only with sensors; charts do not apply to it.
        Case{"networkNumbers", network, false, numbers, false, unchanged,
             TrafficPart{5 * 1024, 300 * 1024, threeSamples, false}},
        Case{"networkBars", network, true, bars, true, unchanged, TrafficPart{5 * 1024, 300 * 1024, threeSamples, true}},
        // No value, no part.
        Case{"networkWithoutSensors", network, false, bars, false, withoutSensors, std::nullopt},
        Case{"temperatureWithoutSensors", temperature, false, numbers, true, withoutSensors, std::nullopt},
        Case{"powerWithoutWatts", power, false, numbers, false,
             [](VantorSnapshot& s) { s.sensors->systemWatts.reset(); }, std::nullopt},
        Case{"diskWithoutBootVolume", disk, false, numbers, false, [](VantorSnapshot& s) { s.metrics.volumes.clear(); },
             std::nullopt},
        Case{"healthWithoutHealth", health, false, numbers, false, [](VantorSnapshot& s) { s.health.reset(); },
             std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(BarPart, AChartTakesTheLastFourteenHistoryPointsOldestFirst) {
    const VantorSnapshot snapshot = calmSnapshot();
    const auto chartOf = [&](int points) {
        std::optional<BarPart> part = makeBarPart(cpu, true, numbers, snapshot, history(points), {}, false);
        // A fatal assertion cannot be used in a lambda that returns a value, so the check goes on
        // after a failure. An empty part then yields no values, and a part of another kind makes
        // std::get throw.
        EXPECT_TRUE(part && std::holds_alternative<ChartPart>(*part));
        return part ? std::get<ChartPart>(*part).values : std::vector<double>{};
    };
    // Around the limit: of 15 points the first is dropped, 14 fit exactly, and 5 are neither
    // padded nor stretched. With no points the part is still a chart, only an empty one.
    EXPECT_EQ(chartOf(15), cpuOfPoints(2, 15));
    EXPECT_EQ(chartOf(14), cpuOfPoints(1, 14));
    EXPECT_EQ(chartOf(5), cpuOfPoints(1, 5));
    EXPECT_TRUE(chartOf(0).empty());
}

}  // namespace
}  // namespace barPartTest
