#pragma once
// The monitor page's symbols, drawn as vector outlines and looked up by their symbol
// names: the modules' own (video, devices), the pause, bell and close controls and the
// header links' slider and pie. Names drawn elsewhere (processor, memory, fans, network,
// drive, bolt, heart, thermometer, chevrons) come from there. The popover frame's symbol
// views and icons (FrameSymbols) draw these names too.

#include <QPainterPath>
#include <QRectF>

#include <string_view>

namespace MonitorSymbols {

// The outline of the named symbol, to be filled, inside the square `box`; empty for a
// name drawn nowhere.
QPainterPath path(std::string_view name, const QRectF& box);

}  // namespace MonitorSymbols
