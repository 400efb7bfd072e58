// How a row of segments fills in proportion to a fraction: the filled count is rounded
// to the nearest whole segment (halves up), the last filled segment stands out.
#pragma once

#include <QRectF>

#include <vector>

namespace TavrinDesign {

enum class SegmentFill { track, hue, amber };

inline constexpr int minimumSegments = 2;
inline constexpr double segmentSpacing = 2.0;
inline constexpr double segmentRadius = 1.5;

// The count a bar is made with: never fewer than two.
int segmentCount(int requested);

// How many of `count` segments a fraction from 0 to 1 fills.
int filledSegments(double fraction, int count);

// The colour role of segment `index` when `filled` segments are filled.
SegmentFill segmentFill(int index, int filled);

// `count` segments sharing the row's width equally, 2 apart.
std::vector<QRectF> segmentRects(const QRectF& row, int count);

}  // namespace TavrinDesign
