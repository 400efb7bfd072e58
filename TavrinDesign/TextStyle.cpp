/*
 * Turns a text style into a font size in two steps: the design size is scaled by the inherited
 * font's ratio to the default, then converted to Qt's points when the font is made. A 12-point
 * font scales `headline` from 13 to 15.6, which is set as 11.7 Qt points.
 */
#include "TavrinDesign/TextStyle.hpp"

#include <QFont>

namespace TavrinDesign {

namespace {
// Qt writes font sizes in typographic points of 1/72 inch; the components measure in
// logical pixels at 96 per inch.
constexpr double pixelsPerPoint = 96.0 / 72.0;
}  // namespace

double defaultPoints(TextStyle style) {
    switch (style) {
        case TextStyle::largeTitle: return 26.0;
        case TextStyle::title: return 22.0;
        case TextStyle::title3: return 15.0;
        case TextStyle::headline: return 13.0;
        case TextStyle::callout: return 12.0;
        case TextStyle::subheadline: return 11.0;
        case TextStyle::footnote: return 10.0;
        case TextStyle::caption: return 10.0;
        case TextStyle::caption2: return 10.0;
    }
    return 13.0;
}

double textScale(const QFont& font) {
    double points = font.pointSizeF();
    // pointSizeF() is negative for a font set in pixels, so its pixel size is converted: 16 pixels
    // count as 12 points.
    if (points <= 0.0 && font.pixelSize() > 0) points = font.pixelSize() / pixelsPerPoint;
    if (points <= 0.0) return 1.0;
    return points / defaultFontPoints;
}

double scaledPoints(TextStyle style, const QFont& font) { return defaultPoints(style) * textScale(font); }

QFont fontOfSize(const QFont& base, double points) {
    QFont font(base);
    font.setPointSizeF(points / pixelsPerPoint);
    return font;
}

QFont fontOfStyle(const QFont& base, TextStyle style) { return fontOfSize(base, scaledPoints(style, base)); }

}  // namespace TavrinDesign
