#include "VantorCore/Companion/WindowSwitcherOrder.hpp"

#include <algorithm>
#include <cmath>

namespace WindowSwitcherOrder {

namespace {
// Sums and products in 128 bits, so values near the ends of the 64-bit range still work.
__extension__ typedef __int128 Wide;
}  // namespace

std::int64_t first(std::int64_t count, bool backward) {
    if (count < 2) return 0;
    return backward ? count - 1 : 1;
}

std::int64_t step(std::int64_t index, std::int64_t by, std::int64_t count) {
    if (count <= 0) return 0;
    const Wide sum = static_cast<Wide>(index) + by;
    return static_cast<std::int64_t>(((sum % count) + count) % count);
}

std::int64_t columns(std::int64_t count, std::int64_t maximum) {
    if (count < 2) return 1;
    const Wide twice = static_cast<Wide>(count) * 2;
    // The least n with n·n at least twice the count, found from the square root and
    // corrected for its rounding, then held to `maximum` (and to at least 1).
    auto n = static_cast<std::int64_t>(std::sqrt(static_cast<double>(twice)));
    while (static_cast<Wide>(n) * n < twice) ++n;
    while (n > 1 && static_cast<Wide>(n - 1) * (n - 1) >= twice) --n;
    return std::min(count, std::max<std::int64_t>(1, std::min(maximum, n)));
}

}  // namespace WindowSwitcherOrder
