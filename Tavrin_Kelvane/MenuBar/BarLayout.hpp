#pragma once
// How the menu bar is laid out and drawn: everything in the main item or one item per
// chosen metric, network as numbers or bars, meters as bars, charts or dials; and the
// pages of the popover. Each travels in the settings as its raw value.

#include "Tavrin_Kelvane/MenuBar/BarMetric.hpp"

#include <optional>
#include <string>
#include <string_view>

enum class BarLayout { together, separate };
enum class NetworkStyle { numbers, bars };
enum class MeterStyle { bars, charts, dials };
// Raw values 0 to 3, in this order.
enum class MenuPage { load, system, apps, log };

std::string_view rawValue(BarLayout layout);
std::string_view rawValue(NetworkStyle style);
std::string_view rawValue(MeterStyle style);
int rawValue(MenuPage page);
std::optional<BarLayout> barLayoutFrom(std::string_view raw);
std::optional<NetworkStyle> networkStyleFrom(std::string_view raw);
std::optional<MeterStyle> meterStyleFrom(std::string_view raw);
std::optional<MenuPage> menuPageFrom(int raw);

// Whether a metric has a menu-bar item of its own: only in the separate layout, and only
// when the "barMetrics" setting `bar` lists it.
bool isMetricInserted(BarMetric metric, BarLayout layout, std::string_view bar);

// The "barMetrics" setting after the system reports the metric's item inserted or
// removed (the owner dragged it out of the menu bar): nothing changes unless it was
// removed in the separate layout while listed, which drops it from the setting.
std::optional<std::string> afterMetricInserted(BarMetric metric, bool inserted, BarLayout layout, std::string_view bar);
