#pragma once
// Where a window goes to lie inside its screen's free area, for every window the programs
// open: the application's and the desktop widget's. Header-only, so that the widget, which
// links none of the design system, keeps its windows inside the screen by the same rule.

#include <QRect>

#include <algorithm>

namespace TavrinDesign {

// Where a window's frame `frame` goes to lie inside `room`: moved up or to the leading
// side only as far as it must, and never past the room's top or left edge (a frame larger
// than the room keeps its top-left corner there).
inline QRect insideRoom(QRect frame, QRect room) {
    const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
    frame.moveTopLeft(QPoint(x, y));
    return frame;
}

}  // namespace TavrinDesign
