/*
 * Checks the store form of the system metrics as JSON: the exact text a record encodes to, that
 * decoding restores the record, and which members may be missing. The tests start from one fixed
 * record, encode it and decode it with the same form on both sides. An absent optional figure is
 * expected to have no key at all, while a missing required member makes the whole decode fail.
 */
#include "VantorCore/Readings/SystemMetrics.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace systemMetricsJsonTest {
namespace {

// Leaves cpu.user, cpu.system and cpu.cores unset, which the exact-text test depends on; a test
// that needs them sets them on its own copy.
SystemMetrics sample() {
    SystemMetrics m;
    m.timestamp = Clock::fromSecondsSince1970(1765853641);  // 2025-12-16T02:54:01Z
    m.sampleSeconds = 3;
    m.cpu.usage = 0.25;
    m.cpu.logicalCores = 8;
    m.cpu.performanceCores = 8;
    m.cpu.efficiencyCores = 0;
    m.cpu.loadAverage1m = 1.5;
    m.cpu.loadAverage5m = 2;
    m.cpu.freeCores = 6;
    m.cpu.loadAverage15m = 2.5;
    // Filled by position, so the values must follow the member order: 100 comes out as the total,
    // 60 as used, 30 as cached, 5 of 50 as swap.
    m.memory = {100, 60, 40, 10, 10, 30, 40, "warning", 5, 50, 1.5};
    m.volumes = {{"/", "Root", 1000, 400}};
    m.thermalState = "nominal";
    m.lowPowerMode = false;
    return m;
}

TEST(SystemMetricsJson, StoreFormLeavesOutAbsentFigures) {
    auto text = Json::toJson(sample(), Json::Form::store);
    ASSERT_TRUE(text);
    // The text is compared byte for byte: keys are sorted, a whole-numbered double keeps its
    // fraction (6 gives 6.0) while a core count stays 8, and the slash is escaped.
    EXPECT_EQ(*text,
              R"({"cpu":{"efficiencyCores":0,"freeCores":6.0,"loadAverage15m":2.5,"loadAverage1m":1.5,)"
              R"("loadAverage5m":2.0,"logicalCores":8,"performanceCores":8,"usage":0.25},)"
              R"("lowPowerMode":false,"memory":{"appBytes":40,"availableBytes":40,"cachedBytes":30,)"
              R"("compressedBytes":10,"pressure":"warning","swapOutsPerSecond":1.5,"swapTotalBytes":50,)"
              R"("swapUsedBytes":5,"totalBytes":100,"usedBytes":60,"wiredBytes":10},"sampleSeconds":3.0,)"
              R"("thermalState":"nominal","timestamp":"2025-12-16T02:54:01Z",)"
              R"("volumes":[{"freeBytes":400,"name":"Root","path":"\/","totalBytes":1000}]})");
}

TEST(SystemMetricsJson, RoundTripsWithPerCoreFigures) {
    SystemMetrics m = sample();
    m.cpu.user = 0.2;
    m.cpu.system = 0.05;
    m.cpu.cores = std::vector<double>{0.5, 0.0};
    auto text = Json::toJson(m, Json::Form::store);
    ASSERT_TRUE(text);
    auto back = Json::fromJson<SystemMetrics>(*text, Json::Form::store);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cpu.cores, m.cpu.cores);
    EXPECT_EQ(back->cpu.user, 0.2);
    EXPECT_EQ(back->memory.pressure, "warning");
    EXPECT_EQ(back->volumes, m.volumes);
    EXPECT_EQ(back->timestamp, m.timestamp);
    // Encoding the decoded record again also covers the members not compared one by one above.
    EXPECT_EQ(Json::toJson(*back, Json::Form::store), text);
}

TEST(SystemMetricsJson, RequiredAndOptionalMembers) {
    // CPU: user, system, cores and the 15-minute load may be missing.
    auto cpu = Json::fromJson<SystemMetrics::CPU>(
        R"({"usage":0.5,"logicalCores":4,"performanceCores":4,"efficiencyCores":0,"loadAverage1m":1,)"
        R"("loadAverage5m":1,"freeCores":2})",
        Json::Form::store);
    ASSERT_TRUE(cpu);
    EXPECT_FALSE(cpu->user);
    EXPECT_FALSE(cpu->cores);
    EXPECT_FALSE(cpu->loadAverage15m);

    // Memory without swapOutsPerSecond does not decode.
    EXPECT_FALSE(Json::fromJson<SystemMetrics::Memory>(
        R"({"totalBytes":1,"usedBytes":1,"appBytes":1,"wiredBytes":0,"compressedBytes":0,"cachedBytes":0,)"
        R"("availableBytes":0,"pressure":"normal","swapUsedBytes":0,"swapTotalBytes":0})",
        Json::Form::store));

    // The whole record without lowPowerMode does not decode either.
    auto text = *Json::toJson(sample(), Json::Form::store);
    std::string without = text;
    // The trailing comma goes too, so the rest stays valid JSON and only the missing member can
    // make the decode fail.
    without.erase(without.find(R"("lowPowerMode":false,)"), std::string(R"("lowPowerMode":false,)").size());
    // The untouched text must decode, otherwise the failure expected next would prove nothing.
    EXPECT_TRUE(Json::fromJson<SystemMetrics>(text, Json::Form::store));
    EXPECT_FALSE(Json::fromJson<SystemMetrics>(without, Json::Form::store));
}

}  // namespace

}  // namespace systemMetricsJsonTest
