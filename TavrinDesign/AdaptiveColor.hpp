// A colour with one sRGB triple for dark windows and one for light windows. It holds
// only its six numbers and is resolved at the moment of painting, against the palette
// of whatever paints it, so a palette change recolours a live widget without rebuilding it.
#pragma once

#include <QColor>

class QPalette;
class QWidget;

namespace TavrinDesign {

enum class Appearance { light, dark };

// The appearance a palette shows: dark when its window colour is darker than middle
// grey, light otherwise (also when the window colour is unset).
Appearance appearanceOf(const QPalette& palette);
Appearance appearanceOf(const QWidget& widget);

struct AdaptiveColor {
    double darkRed = 0.0;
    double darkGreen = 0.0;
    double darkBlue = 0.0;
    double lightRed = 0.0;
    double lightGreen = 0.0;
    double lightBlue = 0.0;

    // The dark triple for the dark appearance, the light triple otherwise; always opaque.
    [[nodiscard]] QColor resolved(Appearance appearance) const;
    [[nodiscard]] QColor resolved(const QPalette& palette) const;
    [[nodiscard]] QColor resolved(const QWidget& widget) const;

    friend bool operator==(const AdaptiveColor&, const AdaptiveColor&) = default;
};

}  // namespace TavrinDesign
