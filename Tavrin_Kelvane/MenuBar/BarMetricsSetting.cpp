#include "Tavrin_Kelvane/MenuBar/BarMetricsSetting.hpp"

#include "VantorCore/Text/Joined.hpp"

#include <algorithm>
#include <array>

std::vector<BarMetric> parseBarMetrics(std::string_view setting) {
    std::array<bool, allBarMetrics.size()> named{};
    std::size_t start = 0;
    while (start <= setting.size()) {
        std::size_t comma = setting.find(',', start);
        if (comma == std::string_view::npos) comma = setting.size();
        if (const std::optional<BarMetric> metric = barMetricFromRawValue(setting.substr(start, comma - start))) {
            named[static_cast<std::size_t>(*metric)] = true;
        }
        start = comma + 1;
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
        metrics.push_back(metric);
    }
    std::vector<std::string> words;
    words.reserve(metrics.size());
    for (BarMetric m : metrics) words.emplace_back(rawValue(m));
    return Text::joined(words, ",");
}
