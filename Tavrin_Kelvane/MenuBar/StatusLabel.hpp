#pragma once
// The main menu-bar item: the load gauge and, in the together layout, the chosen
// metrics after it.

#include "Tavrin_Kelvane/MenuBar/BarLabel.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSettings.hpp"
#include "Tavrin_Kelvane/MenuBar/TrafficHistory.hpp"
#include "VantorCore/Readings/MetricHistory.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <optional>

// Before the first snapshot, the empty gauge alone with no tooltip. Then the parts of
// the metrics of "barMetrics" (none in the separate layout) that have a value: a cpu
// number alone becomes the title after the gauge of the snapshot's level; anything else
// is drawn as one image with that gauge first. The tooltip is the snapshot's one-line
// summary. Its short form is the gauge and the first value shown as text.
BarLabel statusLabel(const std::optional<VantorSnapshot>& snapshot, const MetricHistory& history,
                     const TrafficHistory& traffic, const BarSettings& settings);
