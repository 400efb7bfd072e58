/*
 * Reads a fixture tree of a laptop's sensors, from chips and thermal zones up to SMCKeyStore,
 * which offers them as four-character keys and answers binary requests. Two results must be told
 * apart there: the return value of call() says whether the request was accepted, and answer.result
 * whether the key or index was found. The last test reads the real machine, whose sensors are
 * unknown, so it asks only for finite values and no failure.
 */
#include "Platform/Hwmon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hwmonTest {
namespace {

const std::filesystem::path laptop = TAVRIN_FIXTURES "/sys/laptop";

// Packs four characters into a number with the first in the highest byte, so "FNum" becomes
// 0x464E756D. The text needs at least four characters, which is why "flt " carries a trailing
// space.
std::uint32_t code(const char* text) {
    std::uint32_t c = 0;
    for (int i = 0; i < 4; ++i) c = (c << 8) | static_cast<std::uint8_t>(text[i]);
    return c;
}

TEST(HwmonTest, ChipsInNumberOrderWithTheirSensors) {
    auto chips = Hwmon::chips(laptop);
    std::vector<std::string> names;
    for (const auto& c : chips) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"acpitz", "coretemp", "thinkpad", "power_meter", "nvme", "nvme", "BAT0",
                                               "amdgpu"}));
    const Hwmon::Chip& core = chips[1];
    ASSERT_EQ(core.temperatures.size(), 3u);
    EXPECT_EQ(core.temperatures[0].label, "Package id 0");
    EXPECT_EQ(core.temperatures[0].celsius, 41.2);
    // The index is the sensor's own number, not its position: the entry at position 2 has index 3.
    EXPECT_EQ(core.temperatures[2].index, 3);
    EXPECT_EQ(chips[2].fans.size(), 2u);
    EXPECT_EQ(chips[2].temperatures[0].label, "");
    EXPECT_EQ(chips[7].powers, std::vector<int>{1});
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(Hwmon::chips("/nonexistent").empty());
}

TEST(HwmonTest, ThermalZones) {
    auto zones = Hwmon::thermalZones(laptop);
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_EQ(zones[1].type, "x86_pkg_temp");
    EXPECT_EQ(zones[1].celsius, 53.0);
}

TEST(HwmonTest, WhichSensorsAreCpuAndGpu) {
    // Chip name and label decide together: on coretemp the package counts but a single core does
    // not, and on amdgpu the edge counts but the junction does not. Some chips, such as
    // cpu_thermal, count without a label.
    EXPECT_TRUE(Hwmon::isCpuSensor("coretemp", "Package id 1"));
    EXPECT_FALSE(Hwmon::isCpuSensor("coretemp", "Core 3"));
    EXPECT_TRUE(Hwmon::isCpuSensor("k10temp", "Tctl"));
    EXPECT_TRUE(Hwmon::isCpuSensor("k10temp", "Tccd2"));
    EXPECT_TRUE(Hwmon::isCpuSensor("zenpower", "Tdie"));
    EXPECT_TRUE(Hwmon::isCpuSensor("cpu_thermal", ""));
    EXPECT_FALSE(Hwmon::isCpuSensor("nvme", "Composite"));
    EXPECT_TRUE(Hwmon::isGpuSensor("amdgpu", "edge"));
    EXPECT_FALSE(Hwmon::isGpuSensor("amdgpu", "junction"));
    EXPECT_TRUE(Hwmon::isGpuSensor("nouveau", ""));
    EXPECT_FALSE(Hwmon::isGpuSensor("acpitz", ""));
}

TEST(HwmonTest, KeyStoreAnswersRequests) {
    auto store = SMCKeyStore::open(laptop);
    ASSERT_TRUE(store);
    // The keys are sorted by character code, and keyAtIndex below relies on this order: counting
    // from 0, PSTR is at 9.
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"#KEY", "F0Ac", "F0Md", "F1Ac", "F1Md", "F1Mn", "F1Mx", "F1Tg",
                                                       "FNum", "PSTR", "Tg00", "Tp00", "Tp01"}));
    SMCRequest request{}, answer{};
    request.key = code("Tp01");
    request.command = SMCCommand::keyInformation;
    ASSERT_EQ(store->call(smcStructureSelector, request, answer), 0);
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.dataSize, 4u);
    EXPECT_EQ(answer.dataType, code("flt "));

    // The key is still Tp01; only the command changes, and the size is the 4 bytes just reported
    // for it.
    request.command = SMCCommand::readKey;
    request.dataSize = 4;
    ASSERT_EQ(store->call(smcStructureSelector, request, answer), 0);
    float value = 0;
    std::memcpy(&value, answer.bytes, 4);  // little-endian float on this machine
    EXPECT_FLOAT_EQ(value, 43.6f);

    request.key = code("FNum");
    request.dataSize = 1;
    ASSERT_EQ(store->call(smcStructureSelector, request, answer), 0);
    EXPECT_EQ(answer.bytes[0], 2);

    request.key = code("#KEY");
    request.dataSize = 4;
    ASSERT_EQ(store->call(smcStructureSelector, request, answer), 0);
    // The count fills four bytes as 0, 0, 0, 13, so the last one holds it, unlike the
    // little-endian float above.
    EXPECT_EQ(answer.bytes[3], 13);  // big-endian count

    request = SMCRequest{};
    request.command = SMCCommand::keyAtIndex;
    request.index = 9;
    ASSERT_EQ(store->call(smcStructureSelector, request, answer), 0);
    EXPECT_EQ(answer.key, code("PSTR"));
    // Thirteen keys have the indexes 0 to 12, so 13 is the first one past the end. The call itself
    // still returns 0 and the failure shows in answer.result.
    request.index = 13;
    ASSERT_EQ(store->call(smcStructureSelector, request, answer), 0);
    EXPECT_NE(answer.result, 0);

    request = SMCRequest{};
    request.key = code("XXXX");
    request.command = SMCCommand::keyInformation;
    ASSERT_EQ(store->call(smcStructureSelector, request, answer), 0);
    EXPECT_NE(answer.result, 0);

    // F1Md exists, so it is the write that is refused, and by the call's return value. An unknown
    // selector is refused in the same way.
    request.key = code("F1Md");
    request.command = SMCCommand::writeKey;
    request.dataSize = 1;
    EXPECT_NE(store->call(smcStructureSelector, request, answer), 0);
    EXPECT_NE(store->call(3, request, answer), 0);
}

TEST(HwmonTest, AtMostTenFans) {
    std::vector<Hwmon::Chip> chips(1);
    chips[0].name = "nct6798";
    chips[0].folder = "/nonexistent";
    // The fan's number takes one character of the key, so F0Ac to F9Ac make ten and the last two
    // of these twelve fans get none.
    for (int i = 1; i <= 12; ++i) chips[0].fans.push_back(Hwmon::Fan{i, "/nonexistent"});
    auto keys = SMCKeyStore::fromChips(chips).keys();
    EXPECT_EQ(std::count_if(keys.begin(), keys.end(), [](const std::string& k) { return k.size() == 4 && k.substr(2) == "Ac"; }), 10);
}

TEST(HwmonTest, RealMachineReadsWithoutFailing) {
    for (const auto& chip : Hwmon::chips()) {
        for (const auto& t : chip.temperatures) {
            // A sensor may have no reading at the moment, which is no failure.
            if (t.celsius) {
                EXPECT_TRUE(std::isfinite(*t.celsius));
            }
        }
    }
    Hwmon::thermalZones();
    if (auto store = SMCKeyStore::open()) store->keys();
}

}  // namespace

}  // namespace hwmonTest
