/*
 * Reads the comma-separated metrics setting into an ordered list and writes it back. Switching a
 * metric starts from the parsed list, so unknown words and repeats disappear from the text it
 * returns.
 */
#include "Tavrin_Kelvane/MenuBar/BarMetricsSetting.hpp"

#include "Platform/TextFile.hpp"
#include "VantorCore/Text/Joined.hpp"

#include <algorithm>
#include <array>

std::vector<BarMetric> parseBarMetrics(std::string_view setting) {
    // One flag per enumerator makes repeats harmless: "memory,cpu,cpu" sets two flags and comes
    // out as cpu, memory. The index relies on the enumerators running from 0 without gaps.
    std::array<bool, allBarMetrics.size()> named{};
    for (std::string_view piece : TextFile::words(setting, ",")) {
        if (const std::optional<BarMetric> metric = barMetricFromRawValue(piece)) named[static_cast<std::size_t>(*metric)] = true;
    }
    std::vector<BarMetric> metrics;
    for (BarMetric metric : allBarMetrics) {
        if (named[static_cast<std::size_t>(metric)]) metrics.push_back(metric);
    }
    return metrics;
}

std::string removingBarMetric(std::string_view setting, BarMetric metric) {
    std::vector<BarMetric> metrics = parseBarMetrics(setting);
    const auto listed = std::find(metrics.begin(), metrics.end(), metric);
    if (listed != metrics.end()) {
        metrics.erase(listed);
    } else {
        // The appended metric may stand out of display order in the text; the next parse restores
        // the order.
        metrics.push_back(metric);
    }
    std::vector<std::string> words;
    words.reserve(metrics.size());
    for (BarMetric m : metrics) words.emplace_back(rawValue(m));
    return Text::joined(words, ",");
}
