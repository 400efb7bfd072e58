/*
 * Passes uevent messages, whose fields are separated by NUL bytes, to isPowerSupply. A field must
 * match as a whole: a longer subsystem name or the same text inside another field does not count.
 */
#include "Platform/PowerSupplyEvents.hpp"

#include <gtest/gtest.h>

#include <string>

namespace powerSupplyEventsTest {
namespace {

using namespace std::string_literals;

TEST(PowerSupplyEvents, OnlyUeventsOfThePowerSupplySubsystemCount) {
    const struct {
        // The s suffix on the literals keeps the NUL bytes inside; without it each message would
        // end at its first one.
        std::string message;
        bool power;
    } cases[] = {
        {"change@/devices/LNXSYSTM:00/ACPI0003:00/power_supply/AC\0ACTION=change\0SUBSYSTEM=power_supply\0"
         "POWER_SUPPLY_ONLINE=0\0"s,
         true},
        {"change@/devices/x/power_supply/BAT0\0ACTION=change\0SUBSYSTEM=power_supply"s, true},  // last line unended
        {"add@/devices/virtual/net/veth0\0ACTION=add\0SUBSYSTEM=net\0"s, false},
        {"libudev\0SUBSYSTEM=power_supply_x\0"s, false},
        {"change@/x\0DEVPATH=/SUBSYSTEM=power_supply\0"s, false},
        {""s, false},
    };
    for (const auto& c : cases) EXPECT_EQ(PowerSupplyEvents::isPowerSupply(c.message), c.power) << c.message;
}

}  // namespace
}  // namespace powerSupplyEventsTest
