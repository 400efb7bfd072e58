#include "Tavrin_Kelvane/Alerts/AlertRuleChoice.hpp"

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
    std::string_view rest = *stored;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        if (std::optional<AlertRule> rule = alertRuleFrom(rest.substr(0, comma))) enabled.insert(*rule);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return enabled;
}

std::set<AlertRule> enabledAlertRules() {
    std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    return enabledFrom(defaults ? defaults->text("alertRules") : std::nullopt);
}

}  // namespace AlertRuleChoice
