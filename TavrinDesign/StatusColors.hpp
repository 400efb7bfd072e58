// The signal colours of status symbols: green for good, yellow for busy, orange for a
// warning, red for a problem. Linux has no system set of them; these are the design
// system's own.
#pragma once

#include "TavrinDesign/AdaptiveColor.hpp"

namespace TavrinDesign::StatusColors {

inline constexpr AdaptiveColor green{0.251, 0.800, 0.392, 0.141, 0.635, 0.275};
inline constexpr AdaptiveColor yellow{1.0, 0.839, 0.039, 0.8, 0.627, 0.0};
inline constexpr AdaptiveColor orange{1.0, 0.573, 0.157, 0.941, 0.455, 0.0};
inline constexpr AdaptiveColor red{1.0, 0.353, 0.318, 0.855, 0.176, 0.157};

}  // namespace TavrinDesign::StatusColors
