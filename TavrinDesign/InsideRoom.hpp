#pragma once
// Where a window goes to lie inside its screen's free area, for every window the programs
// open: the application's and the desktop widget's.

#include <QRect>

namespace TavrinDesign {

// Where a window's frame `frame` goes to lie inside `room`: moved up or to the leading
// side only as far as it must, and never past the room's top or left edge (a frame larger
// than the room keeps its top-left corner there).
QRect insideRoom(QRect frame, QRect room);

}  // namespace TavrinDesign
