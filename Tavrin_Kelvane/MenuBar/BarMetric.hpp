#pragma once
// The readings the owner can show in the menu bar: for each its raw value (as stored in
// the setting), symbol, title, short value text and tooltip detail.

#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

enum class BarMetric { cpu, memory, swap, temperature, disk, network, power, health };

// Every metric, in the order the menu bar shows them.
inline constexpr std::array<BarMetric, 8> allBarMetrics = {
    BarMetric::cpu,  BarMetric::memory,  BarMetric::swap,  BarMetric::temperature,
    BarMetric::disk, BarMetric::network, BarMetric::power, BarMetric::health};

// "cpu", "memory", "swap", "temperature", "disk", "network", "power" or "health".
std::string_view rawValue(BarMetric metric);
// The metric of exactly one of those raw values (case-sensitive, no surrounding blanks).
std::optional<BarMetric> barMetricFromRawValue(std::string_view raw);

// The symbol name; none for cpu, whose label draws a symbol of its own.
std::optional<std::string_view> symbol(BarMetric metric);
// The Russian title: "Процессор", "Память", …
std::string_view title(BarMetric metric);

// The short text for the menu bar: "42%", "8.0/16 ГБ", "54°", …; nothing when the
// snapshot lacks the reading.
std::optional<std::string> valueText(BarMetric metric, const VantorSnapshot& snapshot);
// The detail for the tooltip (memory, swap and disk only); nothing for the others and
// when the snapshot lacks the reading.
std::optional<std::string> helpText(BarMetric metric, const VantorSnapshot& snapshot);
