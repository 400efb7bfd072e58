// The plain hues views use beside the status colours: for kinds of things (disk parts,
// chart series, tags) rather than for good or bad. A dark and a light variant each.
#pragma once

#include "TavrinDesign/AdaptiveColor.hpp"

namespace TavrinDesign::HueColors {

inline constexpr AdaptiveColor blue{0.039, 0.518, 1.0, 0.0, 0.478, 1.0};
inline constexpr AdaptiveColor purple{0.749, 0.353, 0.949, 0.686, 0.322, 0.871};
inline constexpr AdaptiveColor teal{0.251, 0.784, 0.878, 0.188, 0.690, 0.780};
inline constexpr AdaptiveColor indigo{0.369, 0.361, 0.902, 0.345, 0.337, 0.839};
inline constexpr AdaptiveColor pink{1.0, 0.216, 0.373, 1.0, 0.176, 0.333};
inline constexpr AdaptiveColor gray{0.557, 0.557, 0.576, 0.557, 0.557, 0.576};

}  // namespace TavrinDesign::HueColors
