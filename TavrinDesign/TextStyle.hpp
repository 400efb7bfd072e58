// The named text styles the components write in. Each has a size at the default text
// size. Sizes follow the font the widget inherits from the application, in proportion
// to a 10-point default; the application font carries the desktop's text scale
// (DesktopLook.hpp).
#pragma once

class QFont;

namespace TavrinDesign {

// `headline` is meant to be set in a semibold weight by its users.
enum class TextStyle { largeTitle, title, title3, headline, callout, subheadline, footnote, caption, caption2 };

// The size of the application font at which every size is as designed.
inline constexpr double defaultFontPoints = 10.0;

// The style's size in points at the default text size.
double defaultPoints(TextStyle style);

// How much larger than designed the given font asks texts to be; 1 at the default.
double textScale(const QFont& font);

// The style's size for a widget whose font is `font`.
double scaledPoints(TextStyle style, const QFont& font);

// A copy of `base` at `points` (drawing units, one to a logical pixel).
QFont fontOfSize(const QFont& base, double points);

// A copy of `base` at the style's size for a widget whose font is `base`.
QFont fontOfStyle(const QFont& base, TextStyle style);

}  // namespace TavrinDesign
