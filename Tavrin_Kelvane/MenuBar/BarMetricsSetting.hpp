#pragma once
// The menu-bar metrics setting: a comma-separated list of raw values, "cpu" by default.

#include "Tavrin_Kelvane/MenuBar/BarMetric.hpp"

#include <string>
#include <string_view>
#include <vector>

// The metrics the setting names, each once, in the order of `allBarMetrics` whatever
// the order of the text. Pieces are not trimmed: a piece that is not exactly a raw value
// (" memory") is ignored.
std::vector<BarMetric> parseBarMetrics(std::string_view setting);

// The setting with `metric` switched: dropped when listed, else appended at the end.
// Written as raw values joined by "," (no blanks); words that are not raw values are
// dropped.
std::string removingBarMetric(std::string_view setting, BarMetric metric);
