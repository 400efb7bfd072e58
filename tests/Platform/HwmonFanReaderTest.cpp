// The fan reader that keeps its files open, over a fixture class/hwmon: it gives what a
// full read gives, sees values change in place, and follows chips that come and go.

#include "Platform/HwmonFanReader.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace hwmonFanReaderTest {
namespace {

namespace fs = std::filesystem;

// Opening an existing file this way truncates and refills it rather than replacing it, so a reader
// that holds it open sees the new text.
void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

// Builds a chip with one fan that has no minimum and no target file; the test relies on both being
// reported as absent.
fs::path chip(const TestFolder& sys, int number, const std::string& rpm) {
    const fs::path folder = sys / ("class/hwmon/hwmon" + std::to_string(number));
    put(folder / "name", "nct6775");
    put(folder / "fan1_input", rpm);
    put(folder / "fan1_max", "5700");
    put(folder / "pwm1", "60");
    put(folder / "pwm1_enable", "2");
    return folder;
}

// A fan without a speed becomes -1, which keeps it apart from a fan standing still at 0.
std::vector<double> speeds(const std::vector<HwmonFans::Fan>& fans) {
    std::vector<double> out;
    for (const HwmonFans::Fan& fan : fans) out.push_back(fan.rpm.value_or(-1));
    return out;
}

TEST(HwmonFanReader, ReadsAsAFullReadDoesAndFollowsChangesInPlaceAndChipsThatComeAndGo) {
    TestFolder sys;
    HwmonFans::Reader reader(sys.path());
    // The same reader is used from here to the end, so it must pick up a class/hwmon folder that
    // did not exist when it was made.
    EXPECT_TRUE(reader.read(false).empty());  // no hwmon yet

    const fs::path first = chip(sys, 0, "1200");
    std::vector<HwmonFans::Fan> fans = reader.read(true);
    ASSERT_EQ(fans.size(), 1u);
    // A one-off read of the same folder serves as the reference for the reader that keeps its
    // files open.
    const HwmonFans::Fan full = HwmonFans::read(sys.path(), true).at(0);
    EXPECT_EQ(fans[0].chip, full.chip);
    EXPECT_EQ(fans[0].maxRPM, full.maxRPM);
    EXPECT_EQ(fans[0].minRPM, std::nullopt);
    EXPECT_EQ(fans[0].enable, 2);
    EXPECT_EQ(fans[0].duty, 60);
    EXPECT_TRUE(fans[0].hasEnable);
    EXPECT_FALSE(fans[0].hasTarget);

    // Both files were already read once, so a reader that kept old values would still give 1200
    // and 2.
    put(first / "fan1_input", "3400");
    put(first / "pwm1_enable", "1");
    fans = reader.read(true);
    EXPECT_EQ(speeds(fans), std::vector<double>{3400});
    EXPECT_EQ(fans[0].enable, 1);

    const fs::path second = chip(sys, 1, "2400");
    EXPECT_EQ(speeds(reader.read(false)), (std::vector<double>{3400, 2400}));
    fs::remove_all(first);
    fans = reader.read(false);
    EXPECT_EQ(speeds(fans), std::vector<double>{2400});
    // The remaining fan lives in hwmon1 but now has id 0: ids follow the place in the list, not
    // the folder's number, and change when a chip goes.
    EXPECT_EQ(fans[0].id, 0);
    EXPECT_EQ(fans[0].folder, second);
}

}  // namespace
}  // namespace hwmonFanReaderTest
