// How far a text stands out from what it is drawn on: the contrast ratio of two colours
// by their relative luminance in sRGB, from 1 (the same) to 21 (black on white). A
// colour that is not opaque is first laid over the one beneath it.
#pragma once

#include <QColor>

namespace TavrinDesign {

// What readable text needs against its background, and what the edge of a control needs
// against what surrounds it.
inline constexpr double readableContrast = 4.5;
inline constexpr double edgeContrast = 3.0;

[[nodiscard]] double relativeLuminance(const QColor& color);
// `over` laid on the opaque `beneath`.
[[nodiscard]] QColor composed(const QColor& over, const QColor& beneath);
[[nodiscard]] double contrastRatio(const QColor& foreground, const QColor& background);
// `start` moved toward `toward` only as far as it must to stand out from `against` by
// `ratio` (all the way when even `toward` does not).
[[nodiscard]] QColor reachingContrast(const QColor& start, const QColor& toward, const QColor& against, double ratio);

}  // namespace TavrinDesign
