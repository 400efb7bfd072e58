/*
 * Checks how the stored text under "alertRules" becomes a set of rules, and how toggles write that
 * set back. The first test only parses; the second goes through the user defaults and reads the
 * raw text with stored(). It needs nothing stored at its start, because its first toggle works on
 * the default set.
 */
#include "Tavrin_Kelvane/Alerts/AlertRuleChoice.hpp"

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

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
    // Empty text means that the owner turned every rule off, while nullopt means that no choice
    // was stored and gives the defaults.
    EXPECT_EQ(AlertRuleChoice::enabledFrom(std::string()), Rules{});
    EXPECT_EQ(AlertRuleChoice::enabledFrom(std::string("offline,,cpuBusy")), (Rules{AlertRule::cpuBusy, AlertRule::offline}));
    // Nothing is trimmed, and case counts.
    EXPECT_EQ(AlertRuleChoice::enabledFrom(std::string(" hot,Drive,drive,nonsense")), Rules{AlertRule::drive});
}

std::optional<std::string> stored() { return UserDefaults::open(QueueGuardSettings::suite)->text("alertRules"); }

TEST(AlertRuleChoice, ATogglePutsTheWholeSetInRuleOrder) {
    AlertRuleChoice::toggleAlertRule(AlertRule::hot);
    EXPECT_EQ(stored(), "memoryPressure,batteryLow,deviceBattery,drive");
    AlertRuleChoice::toggleAlertRule(AlertRule::offline);
    // hot was turned off first and comes back last, yet it lands between memoryPressure and
    // batteryLow, so the text does not show the order of the toggles.
    AlertRuleChoice::toggleAlertRule(AlertRule::hot);
    EXPECT_EQ(stored(), "memoryPressure,hot,batteryLow,deviceBattery,offline,drive");
    EXPECT_TRUE(AlertRuleChoice::enabledAlertRules().count(AlertRule::offline));

    // Off one by one down to none: the empty text stays, the defaults do not come back.
    for (AlertRule rule : AlertRuleChoice::enabledAlertRules()) AlertRuleChoice::toggleAlertRule(rule);
    EXPECT_EQ(stored(), "");
    EXPECT_TRUE(AlertRuleChoice::enabledAlertRules().empty());
}

}  // namespace
}  // namespace alertRuleChoiceTest
