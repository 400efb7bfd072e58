#pragma once
// Where each size of the desktop widget opens on a screen. Every size has a place of its
// own, so the three shown together never cover one another: down the free area's right
// edge from the top, in the order the sizes are offered, and a size that would run past
// the area's foot starts a new column to the left of the last. A place the area cannot
// hold at all (a very small screen) is moved inside it.

#include "widget/LoadWidget.hpp"

#include <QRect>

namespace WidgetPlaces {

// Kept free between the widgets and the area's edges, and between two widgets.
inline constexpr int margin = 24;
inline constexpr int gap = 16;

// The window's frame for `family` in the screen's free area `area`.
QRect place(LoadWidget::Family family, QRect area);

}  // namespace WidgetPlaces
