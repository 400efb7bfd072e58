/*
 * Decides the form in which a metric is shown by trying chart, traffic and text in that order and
 * taking the first that fits. A chart is built from the history alone, so it appears even when the
 * snapshot lacks the reading, while the text form yields no part then.
 */
#include "Tavrin_Kelvane/MenuBar/BarPart.hpp"

#include <algorithm>

namespace {

constexpr std::string_view cpuSymbol = "cpu";

std::optional<std::string> symbolOf(BarMetric metric) {
    if (std::optional<std::string_view> name = symbol(metric)) return std::string(*name);
    return std::nullopt;
}

bool canBeChart(BarMetric metric) { return metric == BarMetric::cpu || metric == BarMetric::memory; }

ChartPart chart(BarMetric metric, const MetricHistory& history) {
    ChartPart part;
    part.symbol = metric == BarMetric::cpu ? std::optional<std::string>(cpuSymbol) : symbolOf(metric);
    // Taking the smaller count keeps the start iterator inside the vector: of 20 points the last
    // 14 are drawn, of 5 all 5, and an empty history gives a chart without values.
    const std::size_t shown = std::min(history.points.size(), chartPoints);
    for (auto point = history.points.end() - static_cast<std::ptrdiff_t>(shown); point != history.points.end(); ++point)
        part.values.push_back(metric == BarMetric::cpu ? point->cpu : point->memory);
    return part;
}

}  // namespace

std::optional<BarPart> makeBarPart(BarMetric metric, bool charts, NetworkStyle networkStyle,
                                   const VantorSnapshot& snapshot, const MetricHistory& history,
                                   const TrafficHistory& traffic, bool ownItem) {
    if (charts && canBeChart(metric)) return chart(metric, history);
    // Without sensors, network falls through to the text form below.
    if (metric == BarMetric::network && snapshot.sensors) {
        return TrafficPart{snapshot.sensors->networkInBytesPerSec, snapshot.sensors->networkOutBytesPerSec,
                           traffic.samples, networkStyle == NetworkStyle::bars};
    }
    std::optional<std::string> value = valueText(metric, snapshot);
    if (!value) return std::nullopt;
    std::optional<std::string> symbol = symbolOf(metric);
    // Cpu has no symbol name of its own in the metric table, so it is supplied here.
    if (metric == BarMetric::cpu && ownItem) symbol = std::string(cpuSymbol);
    return TextPart{std::move(symbol), std::move(*value)};
}
