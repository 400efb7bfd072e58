/*
 * Searches downwards from the strongest veil in steps of 0.01, comparing the veiled text with the
 * plain background.
 */
#include "Tavrin_Kelvane/Terminals/PaneDim.hpp"

#include "TavrinDesign/Contrast.hpp"

namespace PaneDim {

double alpha(const QColor& foreground, const QColor& background) {
    constexpr double step = 0.01;
    for (double a = fullAlpha; a > leastAlpha; a -= step) {
        QColor veil = background;
        veil.setAlphaF(static_cast<float>(a));
        const QColor seen = TavrinDesign::composed(veil, foreground);
        if (TavrinDesign::contrastRatio(seen, background) >= TavrinDesign::readableContrast) return a;
    }
    // The floor applies even when the text is still below the readable contrast there.
    return leastAlpha;
}

}  // namespace PaneDim
