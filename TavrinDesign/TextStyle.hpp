// The named text styles the components write in. Each has a size at the default text
// size; the sizes follow the application font (see TextScale).
#pragma once

namespace TavrinDesign {

enum class TextStyle { largeTitle, title, title3, subheadline, footnote, caption, caption2 };

// The style's size in points at the default text size.
double defaultPoints(TextStyle style);

}  // namespace TavrinDesign
