#pragma once
// The drawings of the main window's section symbols that no other drawing of the
// application has: "clock.arrow.circlepath", "point.3.connected.trianglepath.dotted",
// "arrow.down.app", "trash", "desktopcomputer" and "iphone.and.arrow.forward"; and the
// sidebar's icon of any section symbol, in the accent colour, and in the selection's text
// colour on the selected row, so it never vanishes into the selection.

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QRectF>

#include <string_view>

class QWidget;

namespace SectionSymbols {

// The outline of `name` filling `box`; empty for a name drawn elsewhere or not at all.
QPainterPath path(std::string_view name, const QRectF& box);

// The outline of `name` from any of the application's drawings; empty when none has it.
QPainterPath anyPath(std::string_view name, const QRectF& box);

// The icon of `name`, `side` points square: `normal` for unselected rows, `selected` for the
// selected one.
QIcon icon(std::string_view name, const QColor& normal, const QColor& selected, int side, const QWidget& widget);

}  // namespace SectionSymbols
