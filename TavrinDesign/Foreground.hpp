// The foreground styles texts are drawn in: primary for what matters, secondary for
// captions and notes, tertiary for what only completes a line (a range, a hint), all taken
// from the palette of the widget that draws them.
#pragma once

#include <QColor>

class QPalette;

namespace TavrinDesign {

QColor primaryForeground(const QPalette& palette);
// The primary colour at a little under two thirds of its strength: it recedes on light and
// dark windows alike and still reads against them (Contrast.hpp's readable contrast).
QColor secondaryForeground(const QPalette& palette);
// The palette's placeholder colour: fainter than the secondary one.
QColor tertiaryForeground(const QPalette& palette);

}  // namespace TavrinDesign
