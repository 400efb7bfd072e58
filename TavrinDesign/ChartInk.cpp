#include "TavrinDesign/ChartInk.hpp"

#include <QApplication>
#include <QWidget>

namespace TavrinDesign {
namespace {

// The secondary foreground style is the primary one at half strength.
constexpr float secondaryOpacity = 0.55F;
// The application font's size at which the design's sizes apply unchanged.
constexpr double defaultFontPoints = 10.0;

}  // namespace

QColor primaryInk(const QWidget& widget) { return widget.palette().color(QPalette::WindowText); }

QColor secondaryInk(const QWidget& widget) {
    QColor colour = primaryInk(widget);
    colour.setAlphaF(secondaryOpacity * colour.alphaF());
    return colour;
}

double textScale(const QWidget&) {
    const double points = QApplication::font().pointSizeF();
    return points > 0 ? points / defaultFontPoints : 1.0;
}

QFont designFont(const QWidget& widget, double points, QFont::Weight weight) {
    QFont font = widget.font();
    const int dpi = widget.logicalDpiY();
    font.setPointSizeF(points * 72.0 / (dpi > 0 ? dpi : 96));
    font.setWeight(weight);
    return font;
}

}  // namespace TavrinDesign
