#pragma once
// The symbols of the popover's process lists and system rows, looked up by their symbol
// names: flame, batteries, power plug, the network kinds (Wi-Fi, cable, Thunderbolt,
// VPN, other, none), the zombie badge and the fan blades, drawn here as small outlines;
// names the queue views, the guard line or the menu bar already draw come from there.

#include <QPainterPath>
#include <QRectF>

#include <string_view>

namespace PopoverSymbols {

// The outline of the named symbol, to be filled, inside the square `box`; an empty path
// for a name drawn nowhere.
QPainterPath path(std::string_view name, const QRectF& box);

}  // namespace PopoverSymbols
