#pragma once
// The remote-access section's symbols by name: the tablet, the laptop, the filled bell,
// the raised hand, the cloud, the folder and the display are drawn here; the phone, the warning triangle and the radio waves come from the
// queue's and the cards' drawings.

#include "Tavrin_Kelvane/Queue/Tint.hpp"

#include <QPainterPath>
#include <QRectF>
#include <QLabel>
#include <QPixmap>
#include <QTransform>

#include <string_view>

namespace AccessSymbols {

// The outline of the named symbol inside the square `box`, to be filled; empty for a name
// drawn nowhere.
QPainterPath path(std::string_view name, const QRectF& box);

// The named symbol `side` points square in `color` at `ratio` device pixels per point,
// turned by `turn` about its centre.
QPixmap picture(std::string_view name, const QColor& color, int side, qreal ratio, const QTransform& turn = {});

// The named symbol `side` points square at the widget's resolution, in a tint resolved
// against the palette it has now (the section's rows are made anew with each change).
QLabel* symbolView(std::string_view name, Tint tint, int side, QWidget* parent);

}  // namespace AccessSymbols
