/*
 * Checks what the battery and charger readers make of power_supply folders: one laptop fixture,
 * then small trees built per test, and last the machine the tests run on. A tree's root is handed
 * to Sensors::battery and Sensors::systemPowerIn, which look up class/power_supply below it. An
 * attribute that a test leaves out is a file that does not exist, so the same trees also cover
 * unreadable values. Absent results are empty optionals and are kept apart from a real 0
 * throughout.
 */
#include "VantorCore/Readings/Battery.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <map>

namespace batteryTest {

namespace {

using Attributes = std::map<std::string, std::string>;

// A power_supply tree with the given supplies.
struct Supplies {
    TestFolder folder;
    void add(const std::string& name, const Attributes& attributes) {
        auto dir = folder.path() / "class/power_supply" / name;
        Files::createDirectories(dir);
        // One file per attribute, ending in a newline as sysfs values do, so the readers have to
        // cope with it in numbers and words alike.
        for (const auto& [k, v] : attributes) Files::writeAtomically(dir / k, v + "\n");
    }
    // The folder above class/power_supply, like /sys itself; passing the inner folder would make
    // the readers find nothing.
    std::filesystem::path root() const { return folder.path(); }
};

TEST(BatteryTest, LaptopFixture) {
    auto b = Sensors::battery(TAVRIN_FIXTURES "/sys/laptop");
    ASSERT_TRUE(b);
    SensorReport::Battery expected;
    expected.percent = 83;
    expected.charging = false;
    expected.onAC = false;
    expected.minutesLeft = 240;  // 36 Wh at 9 W
    expected.cycleCount = 210;
    expected.healthPercent = 96;  // 43.82 over 45.63 Wh is 96.03 %
    expected.celsius = 30.4;
    EXPECT_EQ(*b, expected);
    EXPECT_EQ(Sensors::systemPowerIn(TAVRIN_FIXTURES "/sys/laptop"), 0.0);  // chargers known, none connected
}

TEST(BatteryTest, PercentHealthAndMinutes) {
    // Energies and charges are in millionths, times in seconds. Health is full over design: 4382 /
    // 4563 is 96 %, while 5000 / 4563 would be 109 % and is capped at 100. Time to full is the
    // missing energy over the power: (50 - 20) Wh at 30 W is 60 minutes. A time_to_empty_now of
    // 5400 s is 90 minutes.
    struct Case {
        const char* what;
        Attributes battery;
        // Not optional, unlike the other two: a battery without any readable figure reports 0.
        int percent;
        std::optional<int> health;
        std::optional<int> minutes;
    } cases[] = {
        {"capacity as given", {{"capacity", "83"}}, 83, std::nullopt, std::nullopt},
        {"percent from energies", {{"energy_now", "3000"}, {"energy_full", "4000"}}, 75, std::nullopt, std::nullopt},
        {"percent from charges", {{"charge_now", "3000"}, {"charge_full", "4000"}}, 75, std::nullopt, std::nullopt},
        {"full above design is 100", {{"capacity", "50"}, {"energy_full", "5000"}, {"energy_full_design", "4563"}}, 50, 100, std::nullopt},
        {"health from charges", {{"capacity", "50"}, {"charge_full", "4382"}, {"charge_full_design", "4563"}}, 50, 96, std::nullopt},
        {"design 0 gives no health", {{"capacity", "50"}, {"charge_full", "4382"}, {"charge_full_design", "0"}}, 50, std::nullopt, std::nullopt},
        {"kernel's own time to empty",
         {{"capacity", "40"}, {"status", "Discharging"}, {"time_to_empty_now", "5400"}}, 40, std::nullopt, 90},
        {"time to full while charging",
         {{"capacity", "40"}, {"status", "Charging"}, {"energy_now", "20000000"}, {"energy_full", "50000000"},
          {"power_now", "30000000"}}, 40, std::nullopt, 60},
        {"no minutes when full", {{"capacity", "100"}, {"status", "Full"}, {"time_to_empty_now", "5400"}}, 100, std::nullopt, std::nullopt},
        {"under a minute is left out",
         {{"capacity", "1"}, {"status", "Discharging"}, {"time_to_empty_now", "59"}}, 1, std::nullopt, std::nullopt},
        {"no draw, no estimate",
         {{"capacity", "40"}, {"status", "Discharging"}, {"energy_now", "20000000"}, {"power_now", "0"}}, 40, std::nullopt, std::nullopt},
        {"a tiny draw gives no absurd estimate",
         {{"capacity", "40"}, {"status", "Discharging"}, {"energy_now", "9000000000000000000"}, {"power_now", "1"}}, 40, std::nullopt, std::nullopt},
        {"nothing readable", {}, 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Supplies s;
        Attributes a = c.battery;
        // The type is what makes a supply a battery. It is added here so that the row with no
        // attributes still yields a battery, only one without figures.
        a["type"] = "Battery";
        s.add("BAT0", a);
        auto b = Sensors::battery(s.root());
        ASSERT_TRUE(b) << c.what;
        EXPECT_EQ(b->percent, c.percent) << c.what;
        EXPECT_EQ(b->healthPercent, c.health) << c.what;
        EXPECT_EQ(b->minutesLeft, c.minutes) << c.what;
    }
}

TEST(BatteryTest, OnlyTheSystemsOwnBatteryCounts) {
    Supplies s;
    // A battery in a wireless device carries the scope Device and must not pass for the machine's
    // own.
    s.add("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "15"}});
    s.add("AC", {{"type", "Mains"}, {"online", "1"}});
    EXPECT_FALSE(Sensors::battery(s.root()));
    // Asks for an empty optional; a reading of 0.0 would fail here, since that value means a known
    // charger that is not connected.
    EXPECT_FALSE(Sensors::systemPowerIn(s.root()));  // a desktop has no charger power

    // The tree grows from step to step. This battery says it is not present, and its 99 would show
    // up below if it were picked over BAT0.
    s.add("BAT1", {{"type", "Battery"}, {"present", "0"}, {"capacity", "99"}});
    EXPECT_FALSE(Sensors::battery(s.root()));
    s.add("BAT0", {{"type", "Battery"}, {"capacity", "64"}, {"status", "Charging"}});
    auto b = Sensors::battery(s.root());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->percent, 64);
    EXPECT_TRUE(b->charging);
    EXPECT_TRUE(b->onAC);
    // The AC supply added above is online but gives no maximum voltage or current, so there is no
    // rating to report.
    EXPECT_FALSE(b->adapterWatts);

    // A root without class/power_supply and a root that does not exist both mean no battery, not
    // an error.
    TestFolder empty;
    EXPECT_FALSE(Sensors::battery(empty.path()));
    EXPECT_FALSE(Sensors::battery("/nonexistent"));
}

TEST(BatteryTest, ChargerRatingAndPower) {
    // Ratings and power come from microvolts, microamperes and microwatts: 20 V times 3.25 A is 65
    // W, 20 V times 1.5 A is 30 W, and 5 V times 0.08 A is 0.4 W, which is dropped.
    struct Case {
        const char* what;
        Attributes adapter;
        std::optional<int> adapterWatts;
        // Empty when the power is unknown or out of range, 0.0 when the charger is known to be
        // disconnected.
        std::optional<double> chargerWatts;
    } cases[] = {
        {"USB-C with a rating and a power reading",
         {{"type", "USB"}, {"online", "1"}, {"voltage_max", "20000000"}, {"current_max", "3250000"}, {"power_now", "12500000"}},
         65, 12.5},
        {"power from voltage and current",
         {{"type", "USB"}, {"online", "1"}, {"voltage_now", "20000000"}, {"current_now", "1500000"}}, std::nullopt, 30.0},
        {"a rating below 1 W is left out",
         {{"type", "USB"}, {"online", "1"}, {"voltage_max", "5000000"}, {"current_max", "80000"}}, std::nullopt, std::nullopt},
        {"500 W is out of range", {{"type", "Mains"}, {"online", "1"}, {"power_now", "500000000"}}, std::nullopt, std::nullopt},
        {"negative power is out of range", {{"type", "Mains"}, {"online", "1"}, {"power_now", "-1"}}, std::nullopt, std::nullopt},
        {"not connected", {{"type", "Mains"}, {"online", "0"}, {"power_now", "12500000"}}, std::nullopt, 0.0},
    };
    for (const Case& c : cases) {
        Supplies s;
        // The adapter's rating is a field of the battery reading, so each tree needs a battery for
        // it to be seen.
        s.add("BAT0", {{"type", "Battery"}, {"capacity", "50"}});
        s.add("ADP1", c.adapter);
        auto b = Sensors::battery(s.root());
        ASSERT_TRUE(b);
        EXPECT_EQ(b->adapterWatts, c.adapterWatts) << c.what;
        EXPECT_EQ(Sensors::systemPowerIn(s.root()), c.chargerWatts) << c.what;
    }
}

// Nothing is known about this machine, so absent readings pass and only the bounds of present ones
// are checked.
TEST(BatteryTest, RealMachineReadsWithoutFailing) {
    auto b = Sensors::battery();
    if (b) {
        EXPECT_GE(b->percent, 0);
        if (b->healthPercent) {
            EXPECT_LE(*b->healthPercent, 100);
        }
    }
    auto watts = Sensors::systemPowerIn();
    if (watts) {
        EXPECT_GE(*watts, 0);
    }
}

}  // namespace

}  // namespace batteryTest
