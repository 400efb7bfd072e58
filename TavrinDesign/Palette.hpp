// The four shared colours of the design system, each with a dark and a light variant.
// They are constants: every read hands out the same value, which resolves against the
// palette of the widget that paints it.
#pragma once

#include "TavrinDesign/AdaptiveColor.hpp"

namespace TavrinDesign::TavrinTokens::Palette {

// Value markers, the last filled segment, the live marks of traces.
inline constexpr AdaptiveColor amber{1.0, 0.6902, 0.1255, 0.8314, 0.502, 0.0};
// Unfilled segments, the dial's track, the trace strip's background.
inline constexpr AdaptiveColor track{0.1725, 0.1725, 0.1804, 0.898, 0.898, 0.9176};
// Ticks and base lines.
inline constexpr AdaptiveColor grey{0.4314, 0.4314, 0.451, 0.5569, 0.5569, 0.5765};
// Card backgrounds of other screens.
inline constexpr AdaptiveColor surface{0.1098, 0.1098, 0.1176, 1.0, 1.0, 1.0};

}  // namespace TavrinDesign::TavrinTokens::Palette
