/*
 * Checks the label of one metric's own menu bar item by comparing what metricLabel gives with an
 * image drawn directly through menuBarImage, or with the metric's symbol when there is no value to
 * draw. Every label is made through one helper from the same history and traffic, so the expected
 * parts can be written out by hand.
 */
#include "LabelSamples.hpp"

#include "Tavrin_Kelvane/MenuBar/MenuBarImage.hpp"
#include "Tavrin_Kelvane/MenuBar/MetricLabel.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"

#include <gtest/gtest.h>

namespace metricLabelTest {
namespace {

using namespace labelSamples;
using enum BarMetric;

// The fixed samples decide the parts expected below: traffic(3, 10, 20) becomes three samples of
// {10, 20} in the network bars, and history(20) gives the memory chart fourteen values of 0.5.
BarLabel labelOf(BarMetric metric, const std::optional<VantorSnapshot>& snapshot, const BarSettings& settings = {}) {
    return metricLabel(metric, snapshot, history(20), traffic(3, 10, 20), settings);
}

TEST(MetricLabel, WithoutASnapshotOrAValueTheMetricsSymbol) {
    for (BarMetric metric : allBarMetrics) {
        SCOPED_TRACE(rawValue(metric));
        const BarLabel label = labelOf(metric, std::nullopt);
        // std::get throws when the label holds an image instead, which fails the test. A metric
        // without a symbol of its own falls back to "cpu".
        EXPECT_EQ(std::get<SymbolContent>(label.content).symbol, std::string(symbol(metric).value_or("cpu")));
        EXPECT_EQ(label.tooltip, title(metric));
    }
    // Here the snapshot is present but lacks the readings these four metrics draw from, so each
    // must fall back to its symbol just as without a snapshot.
    VantorSnapshot bare = calmSnapshot();
    bare.sensors.reset();
    bare.health.reset();
    for (BarMetric metric : {temperature, network, power, health}) {
        SCOPED_TRACE(rawValue(metric));
        EXPECT_EQ(std::get<SymbolContent>(labelOf(metric, bare).content).symbol, *symbol(metric));
    }
}

// Its one part without the gauge; cpu shows its chip in its own item.
TEST(MetricLabel, ThePartAloneWithTheTitleAndDetailAsTooltip) {
    const VantorSnapshot snapshot = calmSnapshot();
    const BarLabel cpuLabel = labelOf(cpu, snapshot);
    EXPECT_EQ(std::get<QImage>(cpuLabel.content), menuBarImage(std::nullopt, {TextPart{"cpu", "43%"}}));
    EXPECT_EQ(cpuLabel.tooltip, "Процессор");

    const BarLabel memoryLabel = labelOf(memory, snapshot, {"", BarLayout::separate, NetworkStyle::numbers, true});
    EXPECT_EQ(std::get<QImage>(memoryLabel.content),
              menuBarImage(std::nullopt, {ChartPart{"memorychip", std::vector<double>(14, 0.5)}}));
    EXPECT_EQ(memoryLabel.tooltip, "Память\n" + memorySummaryText(snapshot.metrics.memory));

    const BarLabel networkLabel = labelOf(network, snapshot, {"", BarLayout::separate, NetworkStyle::bars, false});
    EXPECT_EQ(std::get<QImage>(networkLabel.content),
              menuBarImage(std::nullopt, {TrafficPart{5 * 1024, 300 * 1024,
                                                      std::vector<TrafficHistory::Sample>(3, {10, 20}), true}}));
    EXPECT_EQ(networkLabel.tooltip, "Сеть");
}

}  // namespace
}  // namespace metricLabelTest
