#pragma once
// The colours and type that the dial, the trace strip and the history line take from the
// platform rather than the palette: the foreground styles, the system orange and red,
// and text sizes that follow the application font.

#include "TavrinDesign/AdaptiveColor.hpp"

#include <QColor>
#include <QFont>

class QWidget;

namespace TavrinDesign {

// The platform's system orange and red, dark and light.
inline constexpr AdaptiveColor systemOrange{1.0, 0.6235, 0.0392, 1.0, 0.5843, 0.0};
inline constexpr AdaptiveColor systemRed{1.0, 0.2706, 0.2275, 1.0, 0.2314, 0.1882};

// The widget's text colour, and the same at the secondary style's strength.
QColor primaryInk(const QWidget& widget);
QColor secondaryInk(const QWidget& widget);

// How much larger than the default the application's text is (1 at the default size).
double textScale(const QWidget& widget);

// The widget's font at a size in points of the design (one point is one logical pixel).
QFont designFont(const QWidget& widget, double points, QFont::Weight weight = QFont::Normal);

}  // namespace TavrinDesign
