#pragma once
// One part of a menu-bar label, and the rule that picks a metric's part from the
// monitor's state: a chart, the traffic rates, or a symbol with a value text.

#include "Tavrin_Kelvane/MenuBar/BarLayout.hpp"
#include "Tavrin_Kelvane/MenuBar/BarMetric.hpp"
#include "Tavrin_Kelvane/MenuBar/TrafficHistory.hpp"
#include "VantorCore/Readings/MetricHistory.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

// A symbol (when there is one) and a short value text.
struct TextPart {
    std::optional<std::string> symbol;
    std::string value;
    bool operator==(const TextPart&) const = default;
};

// The current receive and send rates in bytes per second, the recent samples, and
// whether they are drawn as two bar rows (else as two numbers).
struct TrafficPart {
    double inBytes = 0;
    double outBytes = 0;
    std::vector<TrafficHistory::Sample> history;
    bool bars = false;
    bool operator==(const TrafficPart&) const = default;
};

// A symbol (when there is one) and values drawn as bars, fractions of 1.
struct ChartPart {
    std::optional<std::string> symbol;
    std::vector<double> values;
    bool operator==(const ChartPart&) const = default;
};

using BarPart = std::variant<TextPart, TrafficPart, ChartPart>;

// The history points a chart draws: the last this many.
inline constexpr std::size_t chartPoints = 14;

// The part of `metric`, or none when the snapshot has no value for it:
// - a chart of the last history points when `charts` is on and the metric is cpu or memory;
// - else the traffic for network when the snapshot has sensors (bars in the bars style);
// - else its symbol and value text. Cpu's symbol is "cpu" in its own item (`ownItem`)
//   and none in the main item, where the load gauge stands for it.
std::optional<BarPart> makeBarPart(BarMetric metric, bool charts, NetworkStyle networkStyle,
                                   const VantorSnapshot& snapshot, const MetricHistory& history,
                                   const TrafficHistory& traffic, bool ownItem);
