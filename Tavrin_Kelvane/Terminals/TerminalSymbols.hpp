#pragma once
// The symbols of the terminal windows' own settings views, drawn as filled paths: plus,
// minus, plus.square.on.square, star, star.fill, terminal, macwindow.on.rectangle,
// minus.circle. The settings symbols include them.

#include <QPainterPath>

#include <string_view>

namespace TerminalSymbols {

// The symbol fitted into `box`; empty for a name it does not know.
QPainterPath path(std::string_view name, const QRectF& box);

}  // namespace TerminalSymbols
