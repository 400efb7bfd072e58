#include "Tavrin_Kelvane/MenuBar/BarMetricsSetting.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace barMetricsSettingTest {
namespace {

using enum BarMetric;

TEST(BarMetricsSetting, ParsingKeepsTheFixedOrderAndExactWords) {
    struct Case {
        const char* setting;
        std::vector<BarMetric> metrics;
    };
    for (const Case& c : {
             Case{"cpu", {cpu}},
             Case{"network,cpu,network", {cpu, network}},
             Case{"health,power,network,disk,temperature,swap,memory,cpu",
                  {cpu, memory, swap, temperature, disk, network, power, health}},
             // Pieces are not trimmed, and case matters.
             Case{"cpu, memory", {cpu}},
             Case{"CPU,Memory,disk ", {}},
             Case{",,,", {}},
             Case{"", {}},
             Case{",swap,,unknown,", {swap}},
         }) {
        EXPECT_EQ(parseBarMetrics(c.setting), c.metrics) << '"' << c.setting << '"';
    }
}

TEST(BarMetricsSetting, RemovingSwitchesOneMetric) {
    struct Case {
        const char* setting;
        BarMetric metric;
        const char* result;
    };
    for (const Case& c : {
             Case{"cpu,memory", memory, "cpu"},
             Case{"cpu", disk, "cpu,disk"},
             Case{"cpu", cpu, ""},
             Case{"", health, "health"},
             // Appended at the end, after the listed metrics in their fixed order.
             Case{"swap,memory", cpu, "memory,swap,cpu"},
             // Words that are not metrics, blanks and repeats are not written back.
             Case{"cpu,bogus, memory,cpu,,disk", disk, "cpu"},
         }) {
        EXPECT_EQ(removingBarMetric(c.setting, c.metric), c.result)
            << '"' << c.setting << "\" switching " << rawValue(c.metric);
    }
}

}  // namespace
}  // namespace barMetricsSettingTest
