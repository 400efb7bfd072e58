// The palettes windows and their controls are drawn with, light and dark. Every text a
// control shows stands out from what it is drawn on by at least `readableContrast`, also
// while the control is disabled, and the edge of an empty field or check box from the
// window and the field by at least `edgeContrast` (Contrast.hpp). The window colours
// are the light and dark window greys; `appearanceOf` reads them back.
#pragma once

#include "TavrinDesign/AdaptiveColor.hpp"

#include <QColor>
#include <QPalette>

namespace TavrinDesign {

[[nodiscard]] QPalette controlPalette(Appearance appearance);

// A prominent button: filled with the product's accent, darkened where needed until
// its text reads on it, and its text.
[[nodiscard]] QColor prominentFill(Appearance appearance);
[[nodiscard]] QColor prominentText(Appearance appearance);

}  // namespace TavrinDesign
