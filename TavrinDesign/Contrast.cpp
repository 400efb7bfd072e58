/*
 * Measures contrast by flattening translucent colours, converting the results to luminance and
 * comparing the two; the search for a readable colour repeats that measurement along a blend.
 */
#include "TavrinDesign/Contrast.hpp"

#include <algorithm>
#include <cmath>

namespace TavrinDesign {
namespace {

// Undoes the sRGB transfer curve for a channel from 0 to 1, since luminance weights apply to
// linear light.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

double relativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// Black at alpha 0.5 over white gives 0.5 in each channel. Any alpha in `beneath` is ignored.
QColor composed(const QColor& over, const QColor& beneath) {
    const QColor top = over.toRgb();
    const QColor bottom = beneath.toRgb();
    const double a = top.alphaF();
    const auto mix = [a](double upper, double lower) { return upper * a + lower * (1 - a); };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())), 1.0F);
}

double contrastRatio(const QColor& foreground, const QColor& background) {
    // A translucent background is assumed to lie on white.
    const QColor back = background.alphaF() < 1 ? composed(background, Qt::white) : background;
    const double front = relativeLuminance(composed(foreground, back));
    const double behind = relativeLuminance(back);
    // Black on white gives 1.05 / 0.05 = 21.
    return (std::max(front, behind) + 0.05) / (std::min(front, behind) + 0.05);
}

QColor reachingContrast(const QColor& start, const QColor& toward, const QColor& against, double ratio) {
    constexpr int steps = 64;
    const QColor from = start.toRgb();
    const QColor to = toward.toRgb();
    // Step 0 tests `start` itself, so a colour that already passes is not moved; step 16 is a
    // quarter of the way.
    for (int step = 0; step <= steps; ++step) {
        const float share = float(step) / steps;
        const auto mix = [share](float a, float b) { return a + (b - a) * share; };
        const QColor mixed = QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                                              mix(from.blueF(), to.blueF()), 1.0F);
        if (contrastRatio(mixed, against) >= ratio) return mixed;
    }
    return to;
}

}  // namespace TavrinDesign
