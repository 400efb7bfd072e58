#pragma once
// The symbols of the queue views, drawn here as vector outlines and looked up by their
// symbol names: job states (play, pause, clock, silent), controls (bolt, remove, stop,
// the moves), outcomes (checkmark, warning, timer, gave up), the simulator device, the
// heart and the forward chevron. Names the menu bar already draws come from there.

#include <QPainterPath>
#include <QRectF>

#include <string_view>

namespace QueueSymbols {

// The outline of the named symbol, to be filled, inside the square `box`; an empty path
// for a name drawn nowhere.
QPainterPath path(std::string_view name, const QRectF& box);

}  // namespace QueueSymbols
