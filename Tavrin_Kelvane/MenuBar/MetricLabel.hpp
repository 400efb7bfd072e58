#pragma once
// A chosen metric's own menu-bar item in the separate layout.

#include "Tavrin_Kelvane/MenuBar/BarLabel.hpp"
#include "Tavrin_Kelvane/MenuBar/BarMetric.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSettings.hpp"
#include "Tavrin_Kelvane/MenuBar/TrafficHistory.hpp"
#include "VantorCore/Readings/MetricHistory.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <optional>

// The metric's part drawn alone, without the gauge; before the first snapshot, or when
// the snapshot has no value for it, the metric's symbol ("cpu" for cpu). The tooltip is
// the metric's title, with the detail (BarMetric's helpText) on a second line when there
// is one. Of the settings only the network style and the charts switch count. Its short
// form is the metric's symbol and its value when that is a text.
BarLabel metricLabel(BarMetric metric, const std::optional<VantorSnapshot>& snapshot, const MetricHistory& history,
                     const TrafficHistory& traffic, const BarSettings& settings);
