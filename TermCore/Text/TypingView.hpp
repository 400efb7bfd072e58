#pragma once
// Layout helpers for a text-entry view: a height that does not shrink while the owner
// types, and the scroll offset that keeps the caret's line in view.

#include <map>

namespace TypingView {

inline constexpr double limit = 120.0;

// With a height above 0: the width rounded (halves away from zero) is the key in
// `cache`; without `hold` the height is stored there and returned, with `hold` the
// larger of the height and the one stored under the key is returned, nothing stored.
// A height of 0 or less (or not a number), or a width that is not finite, is returned
// as it is and the cache left alone.
double stableHeight(bool hold, std::map<double, double>& cache, double width, double height);

// The offset that keeps a caret line of `lineHeight` at `caretY` visible in a viewport
// scrolled by `current` over content of the given height: unchanged while the line is
// wholly visible, else the least move that shows it (one line more above when it lies
// above the viewport), always between 0 and the largest offset.
double scrollOffset(double caretY, double lineHeight, double viewport, double content, double current);

}  // namespace TypingView
