#pragma once
// Moves a window that grew past its screen's free area back inside it: a window keeps its
// top-left corner as it is resized, so a taller pane would otherwise run off the bottom.

#include <QRect>
#include <QSize>

class QWidget;

// Where a window's frame `frame` goes to lie inside `room`: moved up or to the leading
// side only as far as it must, and never past the room's top or left edge (a frame larger
// than the room keeps its top-left corner there).
QRect insideRoom(QRect frame, QRect room);

// Moves `window`, about to be `size` (its contents, without the frame), so its frame stays
// in its screen's free area (the primary screen when it has none yet); nothing without a
// screen.
void keepOnScreen(QWidget& window, QSize size);
