/*
 * Reads the supplies of a fixture laptop and of the running machine. On the fixture it checks the
 * order of the names and that a peripheral's battery counts neither as an adapter nor as the
 * system's battery.
 */
#include "Platform/PowerSupply.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PowerSupplyTest, SuppliesOfTheLaptop) {
    auto all = PowerSupply::all(TAVRIN_FIXTURES "/sys/laptop");
    std::vector<std::string> names;
    for (const auto& s : all) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"AC", "BAT0", "hidpp_battery_0", "ucsi-source-psy-USBC000:001"}));
    EXPECT_TRUE(all[0].isAdapter());
    EXPECT_FALSE(all[0].isSystemBattery());
    EXPECT_TRUE(all[1].isSystemBattery());
    EXPECT_EQ(all[1].text("status"), "Discharging");
    EXPECT_EQ(all[1].integer("power_now"), -9000000);
    // Without a number to read the result is nullopt, so callers can tell it from a true 0.
    EXPECT_EQ(all[1].integer("model_name"), std::nullopt);
    EXPECT_EQ(all[1].integer("charge_now"), std::nullopt);
    EXPECT_FALSE(all[2].isSystemBattery());  // a device's own battery
    EXPECT_FALSE(all[2].isAdapter());
    EXPECT_TRUE(all[3].isAdapter());
    EXPECT_TRUE(PowerSupply::all("/nonexistent").empty());
}

TEST(PowerSupplyTest, RealMachineReadsWithoutFailing) {
    // A machine without supplies passes too, as the loop then has nothing to check.
    for (const auto& s : PowerSupply::all()) EXPECT_FALSE(s.name.empty());
}

}  // namespace
