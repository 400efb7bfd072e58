/*
 * Holds the arithmetic of a segment row: how many segments there are, how many are filled, and
 * each one's role and place.
 */
#include "TavrinDesign/SegmentFill.hpp"

#include <algorithm>
#include <cmath>

namespace TavrinDesign {

int segmentCount(int requested) { return std::max(minimumSegments, requested); }

int filledSegments(double fraction, int count) {
    // Zero, negative and NaN fractions all end here, so the conversion to int below never sees
    // NaN.
    if (!(fraction > 0.0)) return 0;
    // For ten segments 0.25 gives 2.5 and so 3, while 0.04 gives 0.4 and fills none.
    const double filled = std::round(count * std::min(fraction, 1.0));
    return std::clamp(int(filled), 0, count);
}

SegmentFill segmentFill(int index, int filled) {
    // Tested first, so with nothing filled no segment turns amber.
    if (index >= filled) return SegmentFill::track;
    if (index == filled - 1) return SegmentFill::amber;
    return SegmentFill::hue;
}

std::vector<QRectF> segmentRects(const QRectF& row, int count) {
    std::vector<QRectF> rects;
    if (count <= 0) return rects;
    // Five segments in a width of 108 lose 8 to four gaps and are 20 wide, starting at 0, 22, 44
    // and so on. A row too narrow for its gaps gets segments of width 0.
    const double width = std::max(0.0, (row.width() - segmentSpacing * (count - 1)) / count);
    rects.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        rects.emplace_back(row.left() + i * (width + segmentSpacing), row.top(), width, row.height());
    }
    return rects;
}

}  // namespace TavrinDesign
