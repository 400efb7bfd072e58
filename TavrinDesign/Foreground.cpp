/*
 * Takes the primary and tertiary text colours straight from the palette and derives the secondary
 * one by setting the primary's alpha to 0.64.
 */
#include "TavrinDesign/Foreground.hpp"

#include <QPalette>

namespace TavrinDesign {

QColor primaryForeground(const QPalette& palette) { return palette.color(QPalette::WindowText); }

QColor secondaryForeground(const QPalette& palette) {
    QColor color = primaryForeground(palette);
    color.setAlphaF(0.64F);
    return color;
}

QColor tertiaryForeground(const QPalette& palette) { return palette.color(QPalette::PlaceholderText); }

}  // namespace TavrinDesign
