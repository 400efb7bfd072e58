#pragma once
// Keeps windows inside their screen's free area: a window that grew past it moves back
// inside (a window keeps its top-left corner as it is resized, so a taller pane would
// otherwise run off the bottom), and a window opens no larger than that area holds.

#include "TavrinDesign/InsideRoom.hpp"

#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

using TavrinDesign::insideRoom;

// Moves `window`, about to be `size` (its contents, without the frame), so its frame stays
// in its screen's free area (the primary screen when it has none yet); nothing without a
// screen.
void keepOnScreen(QWidget& window, QSize size);

// The frame's edges the window manager adds around a window's contents: as drawn now, or,
// before the window was first shown, room for a title bar and borders.
inline constexpr QSize unknownFrameEdges{16, 48};
QSize frameEdges(const QWidget& window);

// The contents size of a window that asks for `wanted` with frame edges `edges` inside
// `room`: `wanted`, made smaller where the frame would not fit (never below nothing).
QSize sizeInsideRoom(QSize wanted, QSize edges, QRect room);

// Where a popup of `size` hung from `anchor` (both in screen coordinates) lies inside
// `room`: under the anchor where it fits there, else above it where it fits or the room
// above is the larger, then moved inside the room only as far as it must.
QRect hangingFrom(QRect anchor, QSize size, QRect room);

// The free area of the window's screen (the primary screen's when it has none yet); none
// without a screen.
std::optional<QRect> freeArea(const QWidget& window);

// Gives `window` the contents size `wanted`, or as much of it as its screen's free area
// holds, frame included; just the size without a screen.
void resizeInsideScreen(QWidget& window, QSize wanted);
// Puts back a kept frame (contents geometry) on the screen where most of it lies: made as
// small as the free area needs and moved inside it. False when it lies on no screen.
bool restoreInsideScreen(QWidget& window, QRect kept);
