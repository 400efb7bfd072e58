#pragma once
// The separate menu-bar layout as one strip for a picture: the load level's symbol, then
// each metric's own item the way that layout draws it. The images are menu-bar templates
// (only their alpha counts; BarPicture tints them).

#include "Tavrin_Kelvane/MenuBar/BarMetric.hpp"
#include "VantorCore/Advisor/LoadLevel.hpp"

#include <QImage>

#include <optional>
#include <string_view>
#include <vector>

class Monitor;
struct VantorSnapshot;

namespace Render {

// The gauge at a third, a half or two thirds for ok, busy and overloaded; the warning
// triangle when critical.
std::string_view levelSymbol(LoadLevel level);

// One metric's item: the traffic as two bar rows for network when the snapshot has sensors,
// else the metric's symbol and value text; none when the snapshot has no value for it.
std::optional<QImage> makeBarMetricImage(BarMetric metric, const VantorSnapshot& snapshot, const Monitor& monitor);

// The level symbol, then the item of each of the eight metrics that has one, in order.
std::vector<QImage> makeSeparateBarStrip(const VantorSnapshot& snapshot, const Monitor& monitor);

}  // namespace Render
