/*
 * Maps each card colour to a concrete QColor for the palette passed in. Most cases resolve a
 * shared hue or status colour, while cache, idle and unknown are faded versions of neutral
 * colours. The result is a plain value tied to that palette, so a caller has to resolve again
 * after the palette changes.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/HueColors.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/Apps/AITag.hpp"

namespace Cards {

namespace {

using TavrinDesign::HueColors::blue;
using TavrinDesign::HueColors::gray;
using TavrinDesign::HueColors::indigo;
using TavrinDesign::HueColors::pink;
using TavrinDesign::HueColors::teal;

// Scales the existing alpha instead of replacing it: a colour already at 0.5 faded by 0.4 ends at
// 0.2.
QColor faded(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

}  // namespace

QColor resolve(CardColor color, const QPalette& palette) {
    switch (color) {
        case CardColor::blue: return blue.resolved(palette);
        case CardColor::red: return TavrinDesign::StatusColors::red.resolved(palette);
        case CardColor::green: return TavrinDesign::StatusColors::green.resolved(palette);
        case CardColor::orange: return TavrinDesign::StatusColors::orange.resolved(palette);
        case CardColor::teal: return teal.resolved(palette);
        case CardColor::indigo: return indigo.resolved(palette);
        case CardColor::pink: return pink.resolved(palette);
        case CardColor::purple: return aiPurple.resolved(palette);
        case CardColor::cache: return faded(gray.resolved(palette), 0.5);
        case CardColor::idle: return faded(TavrinDesign::secondaryForeground(palette), 0.4);
        // Same base as idle but slightly more opaque, 0.5 against 0.4.
        case CardColor::unknown: return faded(TavrinDesign::secondaryForeground(palette), 0.5);
    }
    // Reached only when the value matches none of the cases above, such as an integer cast to the
    // enum.
    return blue.resolved(palette);
}

}  // namespace Cards
