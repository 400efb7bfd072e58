/*
 * Clamps a frame's position, never its size: in a room spanning 0 to 99, a 30-wide frame at 90
 * moves to 70.
 */
#include "TavrinDesign/InsideRoom.hpp"

#include <algorithm>

namespace TavrinDesign {

QRect insideRoom(QRect frame, QRect room) {
    const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
    frame.moveTopLeft(QPoint(x, y));
    return frame;
}

}  // namespace TavrinDesign
