/*
 * Checks each snapshot against the enabled rules and returns the alerts that are due. A condition
 * yields a detail text while it holds and nothing otherwise, and update turns this into episodes
 * through two members: since keeps the start, fired blocks repeats. When the condition ends or the
 * rule is turned off, both are cleared, so the next episode waits out its hold from zero. The
 * drive rule takes its own path and leaves its memory to disks.
 */
#include "VantorCore/Alerts/AlertWatch.hpp"

#include "VantorCore/Readings/Latency.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "VantorCore/Text/RawNames.hpp"

#include <cmath>
#include <utility>

namespace {

constexpr std::pair<AlertRule, std::string_view> ruleNames[] = {
    {AlertRule::cpuBusy, "cpuBusy"},       {AlertRule::memoryPressure, "memoryPressure"},
    {AlertRule::hot, "hot"},               {AlertRule::batteryLow, "batteryLow"},
    {AlertRule::deviceBattery, "deviceBattery"}, {AlertRule::offline, "offline"},
    {AlertRule::drive, "drive"},
};

// Rounded to the nearest whole number, halves away from zero.
std::string rounded(double value) { return std::to_string(static_cast<long long>(std::round(value))); }

std::optional<std::string> cpuBusy(const VantorSnapshot& s) {
    double usage = s.metrics.cpu.usage;
    // Values that are not finite must leave before rounded, whose cast to long long is undefined
    // for them. The limit applies to the exact usage: 0.896 stays quiet although it would round to
    // 90 %.
    if (!std::isfinite(usage) || usage < 0.9) return std::nullopt;
    return rounded(usage * 100) + " %";
}

std::optional<std::string> hot(const VantorSnapshot& s) {
    if (!s.sensors) return std::nullopt;
    // The fallback applies only when the maximum is absent; a maximum that is present but not
    // finite gives no alert.
    std::optional<double> t = s.sensors->cpuMaxCelsius ? s.sensors->cpuMaxCelsius : s.sensors->cpuCelsius;
    if (!t || !std::isfinite(*t) || *t < 95.0) return std::nullopt;
    return rounded(*t) + " °C";
}

std::optional<std::string> batteryLow(const VantorSnapshot& s) {
    if (!s.sensors || !s.sensors->battery) return std::nullopt;
    const auto& battery = *s.sensors->battery;
    // While charging or with onAC set even 5 % stays quiet; otherwise 20 % itself already counts
    // as low.
    if (battery.charging || battery.onAC || battery.percent > 20) return std::nullopt;
    return std::to_string(battery.percent) + " %";
}

std::optional<std::string> deviceBattery(const VantorSnapshot& s) {
    if (!s.extras || !s.extras->devices) return std::nullopt;
    std::string detail;
    for (const DeviceBattery& device : *s.extras->devices) {
        std::optional<int> lowest = device.lowest();
        // Devices without a reading are skipped, and 15 % is the highest charge that gets listed.
        if (!lowest || *lowest >= 16) continue;
        if (!detail.empty()) detail += ", ";
        detail += device.name + ": " + std::to_string(*lowest) + " %";
    }
    if (detail.empty()) return std::nullopt;
    return detail;
}

std::optional<std::string> offline(const VantorSnapshot& s) {
    // The detail lists every host from Latency::hosts, not the ones that failed, as only the
    // number of failures is tested.
    if (!s.extras || !s.extras->latency || s.extras->latency->failures < 3) return std::nullopt;
    std::string hosts;
    for (const std::string& host : Latency::hosts()) {
        if (!hosts.empty()) hosts += ", ";
        hosts += host;
    }
    return hosts;
}

}  // namespace

namespace AlertRules {
double hold(AlertRule rule) {
    switch (rule) {
    case AlertRule::cpuBusy: return 120;
    case AlertRule::memoryPressure: return 30;
    case AlertRule::hot: return 60;
    // A hold of 0 is met by zero elapsed seconds, so these rules fire on the first snapshot that
    // shows the condition.
    default: return 0;
    }
}
}  // namespace AlertRules

std::string_view rawValue(AlertRule rule) { return RawNames::nameOf(ruleNames, rule); }

std::optional<AlertRule> alertRuleFrom(std::string_view raw) { return RawNames::valueOf(ruleNames, raw); }

std::optional<std::string> AlertWatch::condition(AlertRule rule, const VantorSnapshot& snapshot) {
    switch (rule) {
    case AlertRule::cpuBusy: return cpuBusy(snapshot);
    case AlertRule::memoryPressure:
        if (snapshot.metrics.memory.pressure == "critical") return std::string("critical");
        return std::nullopt;
    case AlertRule::hot: return hot(snapshot);
    case AlertRule::batteryLow: return batteryLow(snapshot);
    case AlertRule::deviceBattery: return deviceBattery(snapshot);
    case AlertRule::offline: return offline(snapshot);
    case AlertRule::drive: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<AlertWatch::Fired> AlertWatch::update(const VantorSnapshot& snapshot, const std::set<AlertRule>& enabled,
                                                  Date now) {
    std::vector<Fired> alerts;
    for (AlertRule rule : AlertRules::allCases) {
        const bool on = enabled.count(rule) > 0;
        if (rule == AlertRule::drive) {
            // While the rule is off, disks is not updated, so changes in that time are compared
            // with the old record once the rule is on again.
            if (!on) continue;
            for (const DiskHealthEvent& event : disks.update(DiskVerdict::all(snapshot.extras), now)) {
                // For an SSD the alert carries the steady level, for other disks the current one;
                // an absent level is passed on as fail.
                const std::optional<DiskLevel> level = event.disk.isSSD ? event.disk.steady : event.disk.level;
                alerts.push_back({rule, event.disk.name, level.value_or(DiskLevel::fail)});
            }
            continue;
        }
        std::optional<std::string> detail = on ? condition(rule, snapshot) : std::nullopt;
        if (!detail) {
            since.erase(rule);
            fired.erase(rule);
            continue;
        }
        // An existing start is kept by try_emplace, so the hold counts from the first snapshot of
        // the episode: cpuBusy seen at 0 s is quiet at 119 s and fires at 120 s.
        const Date began = since.try_emplace(rule, now).first->second;
        if (fired.count(rule)) continue;
        if (Clock::secondsBetween(began, now) >= AlertRules::hold(rule)) {
            fired.insert(rule);
            alerts.push_back({rule, *detail, std::nullopt});
        }
    }
    return alerts;
}
