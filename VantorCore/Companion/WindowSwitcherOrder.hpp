#pragma once
// The index rules of a window switcher: the first selection, stepping with wrap-around at
// both ends, and the columns of its grid.

#include <cstdint>

namespace WindowSwitcherOrder {

// 0 for fewer than two windows; else the last one going backward and the second forward.
std::int64_t first(std::int64_t count, bool backward);

// `index` moved by `step` and wrapped into 0 … count − 1; 0 when count is not above 0.
std::int64_t step(std::int64_t index, std::int64_t by, std::int64_t count);

// About twice as many columns as rows, never more than the items nor than `maximum`
// (at least 1).
std::int64_t columns(std::int64_t count, std::int64_t maximum);

}  // namespace WindowSwitcherOrder
