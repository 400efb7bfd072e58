#pragma once
// The owner's alert rules, evaluated on each snapshot: every rule but the drive rule
// fires once per episode, after its condition has held for the rule's hold.

#include "Platform/Clock.hpp"
#include "VantorCore/Alerts/DiskHealthState.hpp"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct VantorSnapshot;

enum class AlertRule { cpuBusy, memoryPressure, hot, batteryLow, deviceBattery, offline, drive };

namespace AlertRules {
inline constexpr std::array<AlertRule, 7> allCases{AlertRule::cpuBusy,    AlertRule::memoryPressure,
                                                   AlertRule::hot,        AlertRule::batteryLow,
                                                   AlertRule::deviceBattery, AlertRule::offline,
                                                   AlertRule::drive};
// The rules that stay off until the owner turns them on.
inline const std::set<AlertRule> offByDefault{AlertRule::cpuBusy, AlertRule::offline};
// Seconds the condition must hold before the rule fires.
double hold(AlertRule rule);
}  // namespace AlertRules

std::string_view rawValue(AlertRule rule);
std::optional<AlertRule> alertRuleFrom(std::string_view raw);

struct AlertWatch {
    struct Fired {
        AlertRule rule = AlertRule::cpuBusy;
        std::string detail;
        std::optional<DiskLevel> diskLevel;  // for the drive rule only
        bool operator==(const Fired&) const = default;
    };

    DiskHealthState disks;                  // the drive rule's memory
    std::map<AlertRule, Date> since;        // when each condition began to hold this episode
    std::set<AlertRule> fired;              // rules that fired this episode

    // The alerts that fire now, in rule order, the drive alerts last.
    std::vector<Fired> update(const VantorSnapshot& snapshot, const std::set<AlertRule>& enabled, Date now);

    // The detail text while the rule's condition holds; absent otherwise and for `drive`.
    static std::optional<std::string> condition(AlertRule rule, const VantorSnapshot& snapshot);
};
