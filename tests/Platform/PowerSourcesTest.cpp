/*
 * Turns UPS variables and battery attributes into power source descriptions and compares them key
 * by key. Most tests build their input in place, so each rule for state, name, capacity and time
 * can be seen next to its result. The later ones go the whole way: a FakeUpsd answers for the UPS,
 * a fixture folder stands in for /sys, and the descriptions must come out with the UPS first. The
 * last test covers the number parsing by itself.
 */
#include "Platform/PowerSources.hpp"

#include "FakeUpsd.hpp"

#include <gtest/gtest.h>

namespace powerSourcesTest {
namespace {

using PowerSources::Description;
using PropertyList::Value;

PowerSupply::Supply supply(std::string name, std::map<std::string, std::string> values) {
    return PowerSupply::Supply{std::move(name), std::move(values)};
}

TEST(PowerSources, AUpsFromItsVariables) {
    Description d = PowerSources::describeUps(Nut::Ups{
        "rack", {{"ups.status", "OB DISCHRG LB"}, {"battery.charge", "42.7"}, {"battery.runtime", "1530"},
                 {"ups.model", "Pro 1500"}, {"device.model", "Pro 1500 rack"}}});
    // The charge is cut to 42, not rounded to 43, and 1530 seconds are 25.5 minutes, cut to 25.
    // When both model variables are present, device.model gives the name.
    EXPECT_EQ(d, (Description{{"Type", "UPS"},
                              {"Is Present", true},
                              {"Name", "Pro 1500 rack"},
                              {"Current Capacity", 42},
                              {"Max Capacity", 100},
                              {"Power Source State", "Battery Power"},
                              {"Is Charging", false},
                              {"Time to Empty", 25}}));

    // On mains and charging, named after ups.model, else after its upsd name; figures it
    // does not report are left out.
    d = PowerSources::describeUps(Nut::Ups{"rack", {{"ups.status", "OL CHRG"}, {"ups.model", "Pro"}}});
    EXPECT_EQ(d.at("Power Source State"), Value("AC Power"));
    EXPECT_EQ(d.at("Is Charging"), Value(true));
    EXPECT_EQ(d.at("Name"), Value("Pro"));
    EXPECT_FALSE(d.contains("Current Capacity"));
    EXPECT_FALSE(d.contains("Time to Empty"));
    // The status is read as whole words: OBX is not OB, so the state falls back to mains. A charge
    // without digits leaves the capacity out instead of giving 0.
    d = PowerSources::describeUps(Nut::Ups{"rack", {{"ups.status", "OBX"}, {"battery.charge", "n/a"}}});
    EXPECT_EQ(d.at("Name"), Value("rack"));
    EXPECT_EQ(d.at("Power Source State"), Value("AC Power"));
    EXPECT_FALSE(d.contains("Current Capacity"));
}

TEST(PowerSources, TheBatteryRunsOnItselfOnlyWhenNoAdapterIsOnline) {
    auto bat = supply("BAT0", {{"type", "Battery"}, {"capacity", "64"}, {"status", "Discharging"},
                               {"time_to_empty_now", "5430"}});
    auto mains = [](const char* online) { return supply("AC", {{"type", "Mains"}, {"online", online}}); };

    // A mains supply online says more than the battery's own status.
    auto d = PowerSources::describeBatteries({mains("1"), bat});
    // The adapter only settles the power state; it gets no description of its own. The battery's
    // 5430 seconds are 90.5 minutes, cut to 90.
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].at("Power Source State"), Value("AC Power"));
    EXPECT_EQ(d[0].at("Type"), Value("InternalBattery"));
    EXPECT_EQ(d[0].at("Current Capacity"), Value(64));
    EXPECT_EQ(d[0].at("Time to Empty"), Value(90));

    d = PowerSources::describeBatteries({mains("0"), bat});
    EXPECT_EQ(d[0].at("Power Source State"), Value("Battery Power"));
    // Without any adapter the kernel knows, the battery's status decides.
    d = PowerSources::describeBatteries({bat});
    EXPECT_EQ(d[0].at("Power Source State"), Value("Battery Power"));
    bat.values["status"] = "Charging";
    d = PowerSources::describeBatteries({bat});
    EXPECT_EQ(d[0].at("Power Source State"), Value("AC Power"));
    EXPECT_EQ(d[0].at("Is Charging"), Value(true));

    // Without "capacity", the stored energy against the energy when full.
    d = PowerSources::describeBatteries({supply("BAT1", {{"type", "Battery"}, {"energy_now", "30000000"},
                                                         {"energy_full", "40000000"}})});
    // The two energies are passed on as they are, not turned into a percentage, so a reader has to
    // divide Current Capacity by Max Capacity: here 30000000 / 40000000, or 75%.
    EXPECT_EQ(d[0].at("Current Capacity"), Value(30000000));
    EXPECT_EQ(d[0].at("Max Capacity"), Value(40000000));

    // A device's own battery is no source of the machine's.
    EXPECT_TRUE(PowerSources::describeBatteries({supply("mouse", {{"type", "Battery"}, {"scope", "Device"}})}).empty());
}

TEST(PowerSources, UpssComeFirstThenTheBatteryFromSys) {
    FakeUpsd upsd({{"rack", {{"ups.status", "OL"}, {"battery.charge", "100"}}}});
    auto all = PowerSources::descriptions({TAVRIN_FIXTURES "/sys/laptop", upsd.server()});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].at("Type"), Value("UPS"));
    EXPECT_EQ(all[1].at("Type"), Value("InternalBattery"));
    EXPECT_EQ(all[1].at("Name"), Value("BAT0"));
    // 36 Wh stored at a 9 W draw.
    EXPECT_EQ(all[1].at("Time to Empty"), Value(240));
}

TEST(PowerSources, ThresholdsOfTheFirstUps) {
    FakeUpsd upsd({{"rack", {{"battery.charge.low", "20"}, {"battery.runtime.low", "300"}}}, {"other", {}}});
    // The thresholds come from upsd alone, so a /sys folder that does not exist does no harm.
    auto t = PowerSources::upsThresholds({"/nonexistent", upsd.server()});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->chargeLow, 20);
    EXPECT_EQ(t->runtimeLowSeconds, 300);
    // The fake counts the requests: once the first UPS is chosen, no variable of the second is
    // asked for.
    EXPECT_EQ(upsd.asked("GET VAR other"), 0);

    upsd.setUnits({});
    EXPECT_EQ(PowerSources::upsThresholds({"/nonexistent", upsd.server()}).has_value(), false);
}

TEST(PowerSources, WholeFigures) {
    // A fraction is cut towards zero, so -3.5 gives -3, and "5." may end at its point. At least
    // one digit must come first, which rules out ".5" and " 5"; an exponent, or a number too large
    // for 64 bits, gives nullopt instead of a partial or clamped figure.
    for (auto [text, value] : std::initializer_list<std::pair<const char*, std::optional<std::int64_t>>>{
             {"87", 87}, {"87.9", 87}, {"-3.5", -3}, {"+4", 4}, {"", std::nullopt}, {".5", std::nullopt},
             {"5.", 5}, {"1e3", std::nullopt}, {" 5", std::nullopt}, {"99999999999999999999", std::nullopt}}) {
        EXPECT_EQ(PowerSources::wholeFigure(text), value) << text;
    }
}

}  // namespace
}  // namespace powerSourcesTest
