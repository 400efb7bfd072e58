/*
 * Computes layout numbers without state of its own: the height cache belongs to the caller, and
 * scroll positions come in and go out as plain values.
 */
#include "TermCore/Text/TypingView.hpp"

#include <algorithm>
#include <cmath>

namespace TypingView {

double stableHeight(bool hold, std::map<double, double>& cache, double width, double height) {
    // A key that is not a number would break the table's order.
    if (!(height > 0) || !std::isfinite(width)) return height;
    const double key = std::round(width);
    if (!hold) {
        // Overwriting lets the height shrink again once it is not held.
        cache[key] = height;
        return height;
    }
    const auto stored = cache.find(key);
    return stored == cache.end() ? height : std::max(height, stored->second);
}

double scrollOffset(double caretY, double lineHeight, double viewport, double content, double current) {
    const double largest = content - viewport > 0 ? content - viewport : 0;
    const auto limited = [largest](double offset) { return std::min(std::max(offset, 0.0), largest); };
    if (lineHeight >= viewport) return limited(caretY);
    if (caretY >= largest) return largest;
    if (caretY >= current && caretY + lineHeight <= viewport + current) return current;
    // With lineHeight 20, viewport 200 and content 600, a caret at 100 under offset 150 gives 80;
    // one at 380 under offset 100 gives 200.
    return limited(caretY < current ? caretY - lineHeight : caretY + lineHeight - viewport);
}

}  // namespace TypingView
