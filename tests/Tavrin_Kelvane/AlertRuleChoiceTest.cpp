#include "Tavrin_Kelvane/Alerts/AlertRuleChoice.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace alertRuleChoiceTest {
namespace {

TEST(AlertRuleChoice, StoredNamesEnableExactlyTheirRules) {
    using Rules = std::set<AlertRule>;
    EXPECT_EQ(AlertRuleChoice::enabledFrom(std::nullopt),
              (Rules{AlertRule::memoryPressure, AlertRule::hot, AlertRule::batteryLow, AlertRule::deviceBattery,
                     AlertRule::drive}));
    EXPECT_EQ(AlertRuleChoice::enabledFrom(std::string()), Rules{});
    EXPECT_EQ(AlertRuleChoice::enabledFrom(std::string("offline,,cpuBusy")), (Rules{AlertRule::cpuBusy, AlertRule::offline}));
    // Nothing is trimmed, and case counts.
    EXPECT_EQ(AlertRuleChoice::enabledFrom(std::string(" hot,Drive,drive,nonsense")), Rules{AlertRule::drive});
}

}  // namespace
}  // namespace alertRuleChoiceTest
