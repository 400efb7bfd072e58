#pragma once
// The platform's system orange and red, which the trace strip's lane bands are tinted
// with, dark and light.

#include "TavrinDesign/AdaptiveColor.hpp"

namespace TavrinDesign {

inline constexpr AdaptiveColor systemOrange{1.0, 0.6235, 0.0392, 1.0, 0.5843, 0.0};
inline constexpr AdaptiveColor systemRed{1.0, 0.2706, 0.2275, 1.0, 0.2314, 0.1882};

}  // namespace TavrinDesign
