#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"

#include "TavrinDesign/AdaptiveColor.hpp"
#include "TavrinDesign/Foreground.hpp"
#include "TavrinDesign/StatusColors.hpp"
#include "Tavrin_Kelvane/Apps/AITag.hpp"

namespace Cards {

namespace {

using TavrinDesign::AdaptiveColor;

// Hues of the usual system set, a dark and a light variant each.
constexpr AdaptiveColor blue{0.039, 0.518, 1.0, 0.0, 0.478, 1.0};
constexpr AdaptiveColor teal{0.251, 0.784, 0.878, 0.188, 0.690, 0.780};
constexpr AdaptiveColor indigo{0.369, 0.361, 0.902, 0.345, 0.337, 0.839};
constexpr AdaptiveColor pink{1.0, 0.216, 0.373, 1.0, 0.176, 0.333};
constexpr AdaptiveColor grey{0.557, 0.557, 0.576, 0.557, 0.557, 0.576};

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
        case CardColor::cache: return faded(grey.resolved(palette), 0.5);
        case CardColor::idle: return faded(TavrinDesign::secondaryForeground(palette), 0.4);
        case CardColor::unknown: return faded(TavrinDesign::secondaryForeground(palette), 0.5);
    }
    return blue.resolved(palette);
}

}  // namespace Cards
