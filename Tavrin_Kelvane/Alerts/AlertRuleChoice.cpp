/*
 * Converts between a set of alert rules and its stored text, and switches single rules by reading,
 * changing and rewriting that text. Parsing and formatting touch no settings; only
 * enabledAlertRules and toggleAlertRule open them.
 */
#include "Tavrin_Kelvane/Alerts/AlertRuleChoice.hpp"

#include "Platform/TextFile.hpp"
#include "Platform/UserDefaults.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <string_view>

namespace AlertRuleChoice {

std::set<AlertRule> enabledFrom(const std::optional<std::string>& stored) {
    std::set<AlertRule> enabled;
    // A missing text means the defaults, but a stored empty text means no rules, so switching the
    // last one off is remembered.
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
    // Settings that cannot be opened count as a missing text here, whereas toggling throws.
    return enabledFrom(defaults ? defaults->text("alertRules") : std::nullopt);
}

std::string storedText(const std::set<AlertRule>& enabled) {
    std::string text;
    for (AlertRule rule : AlertRules::allCases) {
        if (!enabled.count(rule)) continue;
        if (!text.empty()) text += ',';
        text += rawValue(rule);
    }
    return text;
}

void toggleAlertRule(AlertRule rule) {
    std::optional<UserDefaults> defaults = UserDefaults::open(QueueGuardSettings::suite);
    if (!defaults) throw DefaultsError("the settings document cannot be opened");
    std::set<AlertRule> enabled = enabledFrom(defaults->text("alertRules"));
    // erase returns 1 for a rule that was on, which is then off; 0 means it was off, so it is
    // inserted.
    if (!enabled.erase(rule)) enabled.insert(rule);
    defaults->set("alertRules", storedText(enabled));
}

}  // namespace AlertRuleChoice
