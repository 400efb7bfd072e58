#include "Tavrin_Kelvane/Alerts/AlertRuleChoice.hpp"

#include "Platform/TextFile.hpp"
#include "Platform/UserDefaults.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <string_view>

namespace AlertRuleChoice {

std::set<AlertRule> enabledFrom(const std::optional<std::string>& stored) {
    std::set<AlertRule> enabled;
    if (!stored) {
        for (AlertRule rule : AlertRules::allCases) {
            if (!AlertRules::offByDefault.count(rule)) enabled.insert(rule);
        }
        return enabled;
    }
    for (std::string_view piece : TextFile::words(*stored, ",")) {
        if (std::optional<AlertRule> rule = alertRuleFrom(piece)) enabled.insert(*rule);
    }
    return enabled;
}

std::set<AlertRule> enabledAlertRules() {
    std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    return enabledFrom(defaults ? defaults->text("alertRules") : std::nullopt);
}

}  // namespace AlertRuleChoice
