#pragma once
// The alert rules the owner has switched on, stored in the application's settings under
// "alertRules": the raw names of the enabled rules joined with ",". Read anew at every
// call, so a change counts from the next sample.

#include "VantorCore/Alerts/AlertWatch.hpp"

#include <optional>
#include <set>
#include <string>

namespace AlertRuleChoice {

// The rules a stored text enables: without a text, every rule but those off by default;
// otherwise each piece between commas that is exactly a rule's raw name (nothing is
// trimmed; empty and unknown pieces are skipped).
std::set<AlertRule> enabledFrom(const std::optional<std::string>& stored);

// The rules enabled in the application's settings document.
std::set<AlertRule> enabledAlertRules();

// The stored text of a set of rules: their raw names in rule order, joined with ",".
std::string storedText(const std::set<AlertRule>& enabled);

// Switches one rule over in the settings document: the enabled set with the rule taken
// out or put in, written whole (an empty set as the empty text). Throws DefaultsError
// when the document cannot be written.
void toggleAlertRule(AlertRule rule);

}  // namespace AlertRuleChoice
