/*
 * Chooses between a colour's dark and light triples by the lightness of a palette's window colour;
 * the palette and widget overloads all reduce to that one test.
 */
#include "TavrinDesign/AdaptiveColor.hpp"

#include <QPalette>
#include <QWidget>

namespace TavrinDesign {

Appearance appearanceOf(const QPalette& palette) {
    // The active group is read whatever the widget's state, so losing focus or being disabled does
    // not switch the appearance.
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    if (!window.isValid()) return Appearance::light;
    return window.lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

Appearance appearanceOf(const QWidget& widget) { return appearanceOf(widget.palette()); }

QColor AdaptiveColor::resolved(Appearance appearance) const {
    if (appearance == Appearance::dark) return QColor::fromRgbF(float(darkRed), float(darkGreen), float(darkBlue), 1.0F);
    return QColor::fromRgbF(float(lightRed), float(lightGreen), float(lightBlue), 1.0F);
}

QColor AdaptiveColor::resolved(const QPalette& palette) const { return resolved(appearanceOf(palette)); }

QColor AdaptiveColor::resolved(const QWidget& widget) const { return resolved(appearanceOf(widget)); }

}  // namespace TavrinDesign
