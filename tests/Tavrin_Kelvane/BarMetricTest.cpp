/*
 * Checks the texts shown for each metric against one fully filled snapshot. Each table case takes
 * a fresh copy, changes the one or two readings it is about, and compares the short value text or
 * the longer help text with the expected one. An empty optional stands for a metric with nothing
 * to show. The sample numbers sit on rounding edges, so changing one of them can stop a case from
 * telling two rounding rules apart.
 */
#include "Tavrin_Kelvane/MenuBar/BarMetric.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace barMetricTest {
namespace {

using enum BarMetric;

constexpr std::uint64_t MiB = 1ULL << 20;
constexpr std::uint64_t GiB = 1ULL << 30;
// The signed unit is for volume sizes; memory byte counts use the unsigned ones above.
constexpr std::int64_t signedGiB = std::int64_t{1} << 30;

// A machine with every reading present: 8 of 16 GiB in use, 1.5 of 4 GiB of swap, a
// boot volume with 300 of 500 GiB in use and a second volume listed before it.
VantorSnapshot fullSnapshot() {
    VantorSnapshot s;
    s.metrics.cpu.usage = 0.5;
    s.metrics.memory.usedBytes = 8 * GiB;
    s.metrics.memory.totalBytes = 16 * GiB;
    s.metrics.memory.availableBytes = 8 * GiB;
    s.metrics.memory.swapUsedBytes = GiB + GiB / 2;
    s.metrics.memory.swapTotalBytes = 4 * GiB;
    s.metrics.memory.swapOutsPerSecond = 12.4;
    // The boot volume comes second on purpose: code that took the first entry would show 90/100
    // instead of 300/500.
    s.metrics.volumes = {{"/data", "data", 100 * signedGiB, 10 * signedGiB},
                         {"/", "root", 500 * signedGiB, 200 * signedGiB}};
    SensorReport sensors;
    // Close to 55 so that cutting and rounding differ: the expected text is 54°.
    sensors.cpuCelsius = 54.9;
    // An exact half: rounding half up gives 13, where rounding to the even neighbour would give
    // 12.
    sensors.systemWatts = 12.5;
    sensors.networkInBytesPerSec = 1.5 * MiB;
    // With one decimal this shows as 0.1.
    sensors.networkOutBytesPerSec = 102400;  // 0.098 MiB/s
    s.sensors = sensors;
    // The optional must hold a value before the score is written through it.
    s.health = Health{};
    s.health->score = 87;
    return s;
}

// One row for both suites below: the change is applied to a full snapshot, and an empty text means
// that no text is expected.
struct Case {
    const char* name;
    BarMetric metric;
    std::function<void(VantorSnapshot&)> change;
    std::optional<std::string> text;
};

// GoogleTest prints a failing parameter through this operator, so a failure shows the case's name
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

const auto unchanged = [](VantorSnapshot&) {};
// Empties the whole sensor report, which is a different case from a report that lacks a single
// reading.
const auto withoutSensors = [](VantorSnapshot& s) { s.sensors.reset(); };

class BarMetricValueTexts : public ::testing::TestWithParam<Case> {};

TEST_P(BarMetricValueTexts, ShortTextOrNothing) {
    const Case& c = GetParam();
    // Built anew for each case, so that one case's change cannot reach the next.
    VantorSnapshot snapshot = fullSnapshot();
    c.change(snapshot);
    EXPECT_EQ(valueText(c.metric, snapshot), c.text);
}

// The last argument turns the case name into part of the test name, so names must be unique within
// a suite and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Metrics, BarMetricValueTexts,
    ::testing::Values(
        Case{"cpuRoundsUp", cpu, [](VantorSnapshot& s) { s.metrics.cpu.usage = 0.426; }, "43%"},
        Case{"cpuRoundsDown", cpu, [](VantorSnapshot& s) { s.metrics.cpu.usage = 0.424; }, "42%"},
        Case{"cpuFull", cpu, [](VantorSnapshot& s) { s.metrics.cpu.usage = 1; }, "100%"},
        Case{"memory", memory, unchanged, "8.0/16 ГБ"},
        // The total is written like "%.0f": an exact half goes to the even neighbour.
        Case{"memoryHalfTotal", memory,
             [](VantorSnapshot& s) {
                 // The total is 2.5 GiB, which becomes 2 and not 3, while the used part keeps its
                 // decimal as 1.0.
                 s.metrics.memory.usedBytes = GiB;
                 s.metrics.memory.totalBytes = 2 * GiB + GiB / 2;
             },
             "1.0/2 ГБ"},
        Case{"swapGigabytes", swap, unchanged, "1.5 ГБ"},
        Case{"swapMegabytes", swap, [](VantorSnapshot& s) { s.metrics.memory.swapUsedBytes = 512 * MiB; }, "512 МБ"},
        Case{"swapNone", swap, [](VantorSnapshot& s) { s.metrics.memory.swapUsedBytes = 0; }, "0 МБ"},
        Case{"temperatureIsCut", temperature, unchanged, "54°"},
        Case{"temperatureWithoutSensors", temperature, withoutSensors, std::nullopt},
        Case{"temperatureWithoutCPU", temperature, [](VantorSnapshot& s) { s.sensors->cpuCelsius.reset(); },
             std::nullopt},
        Case{"diskOfTheBootVolume", disk, unchanged, "300/500 ГБ"},
        Case{"diskFreeBeyondTotal", disk,
             [](VantorSnapshot& s) { s.metrics.volumes = {{"/", "root", 100 * signedGiB, 120 * signedGiB}}; },
             "0/100 ГБ"},
        Case{"diskWithoutVolumes", disk, [](VantorSnapshot& s) { s.metrics.volumes.clear(); }, std::nullopt},
        Case{"network", network, unchanged, "↓1.5 ↑0.1"},
        Case{"networkIdle", network,
             [](VantorSnapshot& s) { s.sensors->networkInBytesPerSec = s.sensors->networkOutBytesPerSec = 0; },
             "↓0.0 ↑0.0"},
        Case{"networkWithoutSensors", network, withoutSensors, std::nullopt},
        Case{"powerRoundsHalfUp", power, unchanged, "13 Вт"},
        Case{"powerWithoutSensors", power, withoutSensors, std::nullopt},
        Case{"powerWithoutWatts", power, [](VantorSnapshot& s) { s.sensors->systemWatts.reset(); }, std::nullopt},
        Case{"health", health, unchanged, "87"},
        Case{"healthAbsent", health, [](VantorSnapshot& s) { s.health.reset(); }, std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A separate fixture class gives the help texts a suite of their own, so case names such as
// "memory" can appear in both tables.
class BarMetricHelpTexts : public ::testing::TestWithParam<Case> {};

TEST_P(BarMetricHelpTexts, DetailOrNothing) {
    const Case& c = GetParam();
    VantorSnapshot snapshot = fullSnapshot();
    c.change(snapshot);
    EXPECT_EQ(helpText(c.metric, snapshot), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Metrics, BarMetricHelpTexts,
    ::testing::Values(Case{"memory", memory, unchanged, "8.0 ГБ из 16.0 ГБ · свободно 8.0 ГБ"},
                      Case{"swap", swap, unchanged, "1.5 ГБ из 4.0 ГБ · пишет на диск 12 стр./с"},
                      Case{"disk", disk, unchanged, "300 ГБ из 500 ГБ · свободно 200 ГБ"},
                      Case{"diskFreeBeyondTotal", disk,
                           [](VantorSnapshot& s) {
                               // Free space exceeds the total here: 100 - 120 would be negative,
                               // so the used part stops at 0, while the free part is still shown
                               // as the reported 120.
                               s.metrics.volumes = {{"/", "root", 100 * signedGiB, 120 * signedGiB}};
                           },
                           "0 ГБ из 100 ГБ · свободно 120 ГБ"},
                      Case{"diskWithoutVolumes", disk, [](VantorSnapshot& s) { s.metrics.volumes.clear(); },
                           std::nullopt},
                      Case{"cpu", cpu, unchanged, std::nullopt},
                      Case{"temperature", temperature, unchanged, std::nullopt},
                      Case{"network", network, unchanged, std::nullopt},
                      Case{"power", power, unchanged, std::nullopt},
                      Case{"health", health, unchanged, std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Each metric must survive the trip to its word and back. The words in the second loop are near
// misses in case, blanks or length, and none of them may match.
TEST(BarMetric, RawValuesNameEachMetricExactly) {
    for (BarMetric metric : allBarMetrics) {
        EXPECT_EQ(barMetricFromRawValue(rawValue(metric)), metric) << rawValue(metric);
    }
    for (const char* word : {"", "CPU", " cpu", "cpu ", "cpus", "mem"}) {
        EXPECT_EQ(barMetricFromRawValue(word), std::nullopt) << '"' << word << '"';
    }
    // The chip symbol for cpu is not given by this function, so callers must be ready for an empty
    // result.
    EXPECT_EQ(symbol(cpu), std::nullopt);
    EXPECT_EQ(symbol(memory), "memorychip");
    EXPECT_EQ(title(power), "Потребление");
}

}  // namespace
}  // namespace barMetricTest
