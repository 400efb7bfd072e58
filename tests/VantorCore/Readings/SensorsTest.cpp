/*
 * Checks how sensor files, controller keys and counters are merged into one SensorReport. The pure
 * steps, summarizing and averaging, are tested on literal values first; full reports are then read
 * from a laptop fixture, from an almost empty folder and from the running machine. Rates need two
 * counter snapshots, so tests take one snapshot and edit a copy of it to get exact differences.
 */
#include "VantorCore/Readings/Sensors.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Readings/SensorsMachine.hpp"
#include "VantorCore/Readings/SensorsTemperatures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace sensorsTest {
namespace {

using T = SensorReport::Temperature;

// Points the sources at fixtures and returns no network addresses, so the report does not depend
// on the machine running the test. The missing etc folder forces the kernel text as the system
// version.
Sensors::Sources laptop() {
    Sensors::Sources s;
    s.sysRoot = TAVRIN_FIXTURES "/sys/laptop";
    s.procRoot = TAVRIN_FIXTURES "/proc-net/laptop";
    s.etcRoot = "/nonexistent/etc";
    s.addresses = [] { return std::vector<NetLinks::Address>{}; };
    s.ups.host = "";  // no upsd is asked, whatever this machine runs
    return s;
}

TEST(SensorsTest, SummaryOfCpuGpuAndHottestSensor) {
    struct Case {
        const char* what;
        std::vector<T> temperatures;
        std::vector<double> cpu, gpu;
        Sensors::TemperatureSummary expected;
    } cases[] = {
        {"die values at 40 and 42 set the floor at 15",
         {{"PMU tdie1", 40}, {"PMU tdie2", 42}}, {41.2, 43.6, 12.0}, {}, {42.4, 43.6, std::nullopt, 42}},
        {"die values at 70 and 90 set the floor at 45",
         {{"PMU tdie1", 70}, {"PMU tdie2", 90}}, {40, 60}, {}, {60, 60, std::nullopt, 90}},
        {"without CPU keys the hottest die value stands in",
         {{"ACC cluster", 50.3}, {"PMU tdie3", 55.1}}, {}, {}, {55.1, 55.1, std::nullopt, 55.1}},
        {"no die values and no CPU keys leave the CPU unknown", {{"NAND", 33}}, {}, {}, {std::nullopt, std::nullopt, std::nullopt, 33}},
        {"GPU keys average; without them the hottest GPU sensor",
         {{"GPU MTR Temp Sensor1", 47}, {"GPU MTR Temp Sensor4", 49}}, {}, {50, 53}, {std::nullopt, std::nullopt, 51.5, 49}},
        {"GPU sensor fallback", {{"GPU MTR Temp Sensor1", 47}, {"GPU MTR Temp Sensor4", 49}}, {}, {}, {std::nullopt, std::nullopt, 49, 49}},
        {"battery and gas gauge sensors are not the hottest",
         {{"gas gauge battery", 60}, {"Battery Pack", 61}, {"SOC MTR", 44}}, {}, {}, {std::nullopt, std::nullopt, std::nullopt, 44}},
        {"nothing at all", {}, {}, {}, {}},
    };
    // Expected fields are CPU mean, CPU maximum, GPU and hottest sensor. CPU keys under the floor
    // are dropped: at 15, the 12.0 goes and 41.2 and 43.6 average 42.4; at 45, the 40 goes and 60
    // is both mean and maximum. GPU keys 50 and 53 average 51.5, while the hottest sensor remains
    // 49. Battery sensors at 60 and 61 lose to 44.
    for (const Case& c : cases) EXPECT_EQ(Sensors::summarize(c.temperatures, c.cpu, c.gpu), c.expected) << c.what;
}

TEST(SensorsTest, SensorsAveragePerNameAndRound) {
    // Readings of 151, 0 and -5 are discarded before averaging, so a keeps just 30.25 and c
    // vanishes. For b, 40.04 and 40.11 average 40.075, which rounds to 40.1. The result is sorted
    // by name.
    auto list = Sensors::averaged({{"b", 40.04}, {"a", 151}, {"b", 40.11}, {"a", 0}, {"a", 30.25}, {"c", -5}});
    EXPECT_EQ(list, (std::vector<T>{{"a", 30.3}, {"b", 40.1}}));
    // Halves round away from zero, also below it.
    EXPECT_EQ(Sensors::rounded(-2.25), -2.3);
}

TEST(SensorsTest, LaptopReport) {
    auto sources = laptop();
    SensorCounters first = SensorCounters::now(sources.network());
    // There is no earlier snapshot here, which is why the rates further down are 0.
    SensorReport report = Sensors::read(std::nullopt, first, sources);

    EXPECT_EQ(report.model, "ThinkPad X1 Carbon Gen 11");
    EXPECT_EQ(report.chip, "13th Gen Intel(R) Core(TM) i7-1365U");
    EXPECT_EQ(report.osVersion, "Linux, kernel 6.1.0-18-amd64");
    EXPECT_GT(report.uptimeSeconds, 0);
    EXPECT_EQ(report.temperatures, (std::vector<T>{{"BAT0 battery", 61},
                                                   {"acpitz", 45},
                                                   {"amdgpu edge", 48},
                                                   {"amdgpu junction", 51},
                                                   {"coretemp Core 0", 40},
                                                   {"coretemp Package id 0", 41.2},
                                                   {"coretemp Package id 1", 43.6},
                                                   {"nvme Composite", 40.1},
                                                   {"thinkpad", 38},
                                                   {"x86_pkg_temp", 53}}));
    // The mean of the controller's CPU keys, 41.2 and 43.6; the 40 of Core 0 and the 53 of
    // x86_pkg_temp play no part.
    EXPECT_EQ(report.cpuCelsius, 42.4);
    EXPECT_EQ(report.cpuMaxCelsius, 43.6);
    // The GPU key wins over the amdgpu junction sensor, although that one is hotter at 51.
    EXPECT_EQ(report.gpuCelsius, 48.0);
    // From x86_pkg_temp; the battery at 61 is hotter but does not count.
    EXPECT_EQ(report.socMaxCelsius, 53.0);
    ASSERT_EQ(report.fans.size(), 2u);
    EXPECT_TRUE(report.hasFans);
    EXPECT_TRUE(report.fans[1].manual);
    EXPECT_EQ(report.systemWatts, 23.5);
    EXPECT_EQ(report.gpuPercent, 37);
    ASSERT_TRUE(report.battery);
    EXPECT_EQ(report.battery->percent, 83);
    // The empty upsd host in laptop() leaves this unset.
    EXPECT_FALSE(report.ups);
    EXPECT_EQ(report.networkInBytesPerSec, 0);
    EXPECT_EQ(report.diskReadBytesPerSec, 0);
    // The connection list is present but empty, which is distinct from having no list.
    ASSERT_TRUE(report.connections);
    EXPECT_TRUE(report.connections->empty());

    // A second reading 3 s later with 30,000,000 more bytes read.
    SensorCounters second = first;
    second.time += 3;
    second.diskRead += 30000000;
    second.diskWrite += 3000;
    second.interfaces["enp0s31f6"].in += 6000;
    second.interfaces["wg0"].in += 6000;  // a VPN is not a physical link
    report = Sensors::read(first, second, sources);
    EXPECT_EQ(report.diskReadBytesPerSec, 10000000);
    EXPECT_EQ(report.diskWriteBytesPerSec, 1000);
    // 6000 bytes over 3 s. Counting wg0 as well would give 4000, the same traffic twice.
    EXPECT_EQ(report.networkInBytesPerSec, 2000);

    auto text = Json::toJson(report, Json::Form::store);
    ASSERT_TRUE(text);
    EXPECT_EQ(Json::fromJson<SensorReport>(*text, Json::Form::store), report);
}

TEST(SensorsTest, RatesNeverNegative) {
    auto sources = laptop();
    SensorCounters first = SensorCounters::now(sources.network());
    SensorCounters second = first;
    // Counters taken at the same instant, and counters that went backwards.
    second.diskRead = first.diskRead + 5;
    second.diskWrite = 0;
    first.diskWrite = 10;
    SensorReport report = Sensors::read(first, second, sources);
    // The elapsed time is raised to at least 0.001 s, which avoids a division by zero; 5 bytes
    // then count as 5000 per second.
    EXPECT_EQ(report.diskReadBytesPerSec, 5 / 0.001);
    // The counter fell from 10 to 0, and a drop is reported as 0 instead of a negative rate.
    EXPECT_EQ(report.diskWriteBytesPerSec, 0);

    second.time = first.time - 10;  // a clock that went back still gives 0.001 s
    second.interfaces["enp0s31f6"].in = 0;
    report = Sensors::read(first, second, sources);
    EXPECT_EQ(report.diskReadBytesPerSec, 5 / 0.001);
    EXPECT_GE(report.networkInBytesPerSec, 0);
    EXPECT_GE(report.networkOutBytesPerSec, 0);
}

TEST(SensorsTest, MachineWithoutSensors) {
    TestFolder folder;
    Sensors::Sources s;
    s.sysRoot = folder.path() / "sys";
    s.procRoot = folder.path() / "proc";
    s.etcRoot = folder.path() / "etc";
    s.addresses = [] { return std::vector<NetLinks::Address>{}; };
    // Only etc is created. The sys and proc folders stay absent, so each reading below has to cope
    // with missing files.
    ASSERT_TRUE(Files::createDirectories(s.etcRoot));
    // The value contains escaped quotes, which must be unescaped, and PRETTY_NAME is preferred
    // over NAME.
    ASSERT_TRUE(Files::writeAtomically(s.etcRoot / "os-release",
                                       "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 \\\"bookworm\\\"\"\n"));
    SensorReport report = Sensors::read(std::nullopt, SensorCounters::now(s.network()), s);
    // The fallback when no model can be read; the chip simply stays empty.
    EXPECT_EQ(report.model, "Linux");
    EXPECT_EQ(report.chip, "");
    EXPECT_EQ(report.osVersion, "Debian GNU/Linux 12 \"bookworm\"");
    EXPECT_TRUE(report.temperatures.empty());
    EXPECT_FALSE(report.cpuCelsius || report.cpuMaxCelsius || report.gpuCelsius || report.socMaxCelsius);
    EXPECT_TRUE(report.fans.empty());
    EXPECT_FALSE(report.hasFans);
    EXPECT_FALSE(report.systemWatts);
    EXPECT_FALSE(report.gpuPercent);
    EXPECT_FALSE(report.battery);
    EXPECT_TRUE(Sensors::fans(s.sysRoot).empty());
    EXPECT_FALSE(Sensors::systemWatts(s.sysRoot));
}

TEST(SensorsTest, FansAndPowerThroughTheSharedController) {
    std::filesystem::path root = TAVRIN_FIXTURES "/sys/laptop";
    // These helpers return the same fan count and watts that the full report shows for this tree.
    EXPECT_EQ(Sensors::fans(root).size(), 2u);
    EXPECT_EQ(Sensors::systemWatts(root), 23.5);
}

TEST(SensorsTest, RealMachineReadsWithoutFailing) {
    SensorCounters first = SensorCounters::now();
    SensorCounters second = SensorCounters::now();
    // The snapshots follow each other at once, so the interval may be tiny. The values depend on
    // the machine, and the checks are therefore limited to signs, presence and consistency.
    SensorReport report = Sensors::read(first, second);
    EXPECT_FALSE(report.model.empty());
    EXPECT_FALSE(report.osVersion.empty());
    EXPECT_GT(report.uptimeSeconds, 0);
    EXPECT_GE(report.diskReadBytesPerSec, 0);
    EXPECT_GE(report.diskWriteBytesPerSec, 0);
    EXPECT_GE(report.networkInBytesPerSec, 0);
    EXPECT_GE(report.networkOutBytesPerSec, 0);
    EXPECT_EQ(report.hasFans, !report.fans.empty());
    EXPECT_TRUE(Json::toJson(report, Json::Form::store));
}

}  // namespace

}  // namespace sensorsTest
