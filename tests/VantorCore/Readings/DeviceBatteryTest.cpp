/*
 * Checks how charge levels of connected devices are gathered from two sources, device-scoped
 * supplies under a sysfs root and the JSON report of a profiler program, and merged into one list.
 * The tests climb from parsing a single level text over each source's list to DeviceBattery::read,
 * which runs both. A shell script takes the profiler's place, so its arguments, exit status and
 * running time can be chosen.
 */
#include "VantorCore/Readings/DeviceBattery.hpp"

#include "TestFolder.hpp"
#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace deviceBatteryTest {
namespace {

const std::filesystem::path fixtures = std::filesystem::path(TAVRIN_FIXTURES) / "extras";

std::string profilerReport() { return *Files::read(fixtures / "profiler-bluetooth.json"); }

// A stand-in profiler: a shell script with the given body.
std::string fakeProfiler(const TestFolder& folder, const std::string& body) {
    // The path is the same for every call on one folder, so a second script replaces the first;
    // use a script before writing the next.
    auto path = folder / "system_profiler";
    EXPECT_TRUE(Files::writeAtomically(path, "#!/bin/sh\n" + body + "\n"));
    ::chmod(path.c_str(), 0755);
    return path.string();
}

DeviceBattery device(std::string name, std::string kind, std::optional<int> percent) {
    // The last three fields are left, right and caseLevel, in this order; a device with a single
    // battery has none of them.
    return DeviceBattery{std::move(name), std::move(kind), percent, std::nullopt, std::nullopt, std::nullopt};
}

}  // namespace

TEST(DeviceBattery, LevelTexts) {
    struct Case { const char* text; std::optional<int> level; };
    // Percent signs are dropped wherever they stand, but blanks only at the ends, so "%8%5%" is 85
    // and "8 5%" is nothing. A sign is accepted and -5 is passed on unclamped; a number too large
    // for an int counts as absent.
    for (Case c : {Case{"85%", 85}, Case{" 85 % ", 85}, Case{"\t85%\t", 85}, Case{"%", std::nullopt}, Case{"+7%", 7},
                   Case{"-5%", -5}, Case{"85.5%", std::nullopt}, Case{"", std::nullopt}, Case{"8 5%", std::nullopt},
                   Case{"+%", std::nullopt}, Case{"%8%5%", 85}, Case{"99999999999%", std::nullopt}}) {
        EXPECT_EQ(DeviceBattery::level(c.text), c.level) << c.text;
    }
}

TEST(DeviceBattery, Kinds) {
    EXPECT_EQ(DeviceBattery::kindOfProduct("Magic Trackpad"), "trackpad");
    // Both words occur in this name, and the keyboard has to win over the trackpad.
    EXPECT_EQ(DeviceBattery::kindOfProduct("Keyboard with Trackpad"), "keyboard");
    EXPECT_EQ(DeviceBattery::kindOfProduct("MX MOUSE"), "mouse");
    EXPECT_EQ(DeviceBattery::kindOfProduct("Pad"), "other");
    EXPECT_EQ(DeviceBattery::kindOfMinorType("HeadSet"), "headphones");
    EXPECT_EQ(DeviceBattery::kindOfMinorType("speaker"), "headphones");
    EXPECT_EQ(DeviceBattery::kindOfMinorType("Mouse"), "mouse");
    EXPECT_EQ(DeviceBattery::kindOfMinorType("Gaming Mouse"), "other");  // compared whole
    EXPECT_EQ(DeviceBattery::kindOfMinorType("Gamepad"), "other");
}

TEST(DeviceBattery, IdAndLowest) {
    auto d = device("Pad", "other", std::nullopt);
    // Name and kind are joined without a separator, so equal names of different kinds stay
    // distinct.
    EXPECT_EQ(d.id(), "Padother");
    EXPECT_FALSE(d.lowest());
    d.caseLevel = 5;
    EXPECT_FALSE(d.lowest());  // the case does not count
    // The case still holds 5 here, so the result of 30 also shows that it is left out when other
    // levels exist.
    d.left = 40; d.right = 30; d.percent = 50;
    EXPECT_EQ(d.lowest(), 30);
}

TEST(DeviceBattery, DeviceScopedSuppliesFirstOfEachName) {
    auto list = DeviceBattery::deviceList(fixtures / "sys");
    std::vector<DeviceBattery> expected{
        device("MX Master Mouse", "mouse", 55),                  // the later supply of the same name is dropped
        device("Wireless Keyboard with Trackpad", "keyboard", 70),
        device("Pad", "other", 33),                              // manufacturer when there is no model name
        device("Magic Trackpad", "trackpad", 12),
    };
    EXPECT_EQ(list, expected);  // the system battery and a device without capacity are not listed
}

TEST(DeviceBattery, ProfilerReport) {
    auto list = DeviceBattery::profilerList(profilerReport());
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], device("Magic Trackpad", "trackpad", 40));
    EXPECT_EQ(list[1], (DeviceBattery{"Buds Pro", "headphones", std::nullopt, 80, 75, 7}));
    // A device that reports only its case level is still listed, although lowest() has nothing to
    // give for it.
    EXPECT_EQ(list[2], (DeviceBattery{"Case Only", "headphones", std::nullopt, std::nullopt, std::nullopt, 50}));
    // An unlisted minor type; a level with a fraction and one that is no text read as absent.
    EXPECT_EQ(list[3], device("Pad Controller", "other", 85));
}

TEST(DeviceBattery, ProfilerReportsOfTheWrongShape) {
    // Each of these must end in an empty list and not in an exception. In the sixth, device A has
    // a level but stands beside a stray 1, and still nothing is listed; the last has a name that
    // is not valid UTF-8.
    for (const char* json : {"", "[]", "{}", R"({"SPBluetoothDataType": {}})", R"({"SPBluetoothDataType": [1]})",
                             R"({"SPBluetoothDataType": [{"device_connected": [1, {"A": {"device_batteryLevelMain": "5%"}}]}]})",
                             "not json", "{\"SPBluetoothDataType\": [{\"device_connected\": [{\"\xff\": {}}]}]}"}) {
        EXPECT_TRUE(DeviceBattery::profilerList(json).empty()) << json;
    }
}

TEST(DeviceBattery, MergeKeepsTheFirstSourcesRecord) {
    // The order of the arguments decides: the supplies come first, so their record is kept where
    // both sources know a device. Four and four entries with one in common make seven.
    auto merged = DeviceBattery::merged(DeviceBattery::deviceList(fixtures / "sys"),
                                        DeviceBattery::profilerList(profilerReport()));
    ASSERT_EQ(merged.size(), 7u);
    EXPECT_EQ(merged[3], device("Magic Trackpad", "trackpad", 12));  // not the profiler's 40
    EXPECT_EQ(merged[4].name, "Buds Pro");
    EXPECT_EQ(merged[6].name, "Pad Controller");
}

TEST(DeviceBattery, ReadRunsTheProfiler) {
    TestFolder folder;
    ASSERT_TRUE(Files::writeAtomically(folder / "report.json", profilerReport()));
    // The script prints the report only when called with exactly these arguments, so the full
    // count below also proves the command line.
    auto ok = fakeProfiler(folder, "[ \"$1 $2\" = \"SPBluetoothDataType -json\" ] || exit 3\ncat " +
                                       (folder / "report.json").string());
    auto devices = DeviceBattery::read(fixtures / "sys", ok);
    EXPECT_EQ(devices.size(), 7u);
}

TEST(DeviceBattery, FailedProfilerRunsGiveOnlyTheDevicesOwnBatteries) {
    TestFolder folder;
    // The output is valid JSON, so it is the exit status alone that makes this run count as
    // failed.
    auto failing = fakeProfiler(folder, "echo '{\"SPBluetoothDataType\": []}'\nexit 1");
    EXPECT_FALSE(DeviceBattery::runProfiler(failing));
    EXPECT_EQ(DeviceBattery::read(fixtures / "sys", failing).size(), 4u);
    EXPECT_EQ(DeviceBattery::read(fixtures / "sys", (folder / "missing").string()).size(), 4u);
    EXPECT_EQ(DeviceBattery::read(fixtures / "sys", "").size(), 4u);

    // Prints a complete document at once and then stays alive, so only the time limit can reject
    // it. With exec the sleep replaces the shell; as a child it could outlive the shell and keep
    // the output open.
    auto slow = fakeProfiler(folder, "echo '{}'\nexec sleep 30");
    EXPECT_FALSE(DeviceBattery::runProfiler(slow, 0.3));
}

TEST(DeviceBattery, JsonLeavesOutAbsentLevels) {
    auto d = DeviceBattery{"Buds", "headphones", std::nullopt, 80, std::nullopt, 7};
    EXPECT_EQ(*Json::toJson(d, Json::Form::store), R"({"caseLevel":7,"kind":"headphones","left":80,"name":"Buds"})");
    EXPECT_EQ(Json::fromJson<DeviceBattery>(*Json::toJson(d, Json::Form::store), Json::Form::store), d);
    // The levels may be missing, but a record without its kind is refused.
    EXPECT_FALSE(Json::fromJson<DeviceBattery>(R"({"name":"x"})", Json::Form::store));
}

}  // namespace deviceBatteryTest
