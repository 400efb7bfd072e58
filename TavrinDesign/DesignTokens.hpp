// The values the design system's components and the application's windows share: the
// products of the family with their accents, the reading sizes, and the tables of
// spacing, radius, dial, segment and motion constants. The palette is in Palette.hpp.
#pragma once

#include "TavrinDesign/AdaptiveColor.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace TavrinDesign::TavrinTokens {

// The products that share this design system; this one is `kelvane`.
enum class App { kelvane };

std::optional<App> appFromRawValue(std::string_view rawValue);
std::string_view rawValue(App app);
std::span<const App> allApps();
// A new colour pair on every call: callers that use it often keep the one they made.
AdaptiveColor accent(App app);

// The four reading sizes.
enum class Reading { xl, l, m, s };

double points(Reading size);
// The text style the size grows and shrinks with.
TextStyle textStyle(Reading size);

namespace Space {
inline constexpr double xxs = 4;
inline constexpr double xs = 8;
inline constexpr double s = 12;
inline constexpr double m = 16;
inline constexpr double l = 24;
inline constexpr double xl = 32;
inline constexpr double xxl = 48;
}  // namespace Space

namespace Radius {
inline constexpr double card = 18;
inline constexpr double control = 10;
}  // namespace Radius

namespace Dial {
inline constexpr double sweepDegrees = 270;
inline constexpr int majorTicks = 10;
inline constexpr int tickSteps = 50;
inline constexpr double ringWidth = 0.1;
}  // namespace Dial

namespace Segments {
inline constexpr int wide = 20;
inline constexpr int compact = 10;
}  // namespace Segments

namespace Motion {
inline constexpr double springResponse = 0.35;
inline constexpr double fade = 0.2;
}  // namespace Motion

}  // namespace TavrinDesign::TavrinTokens
