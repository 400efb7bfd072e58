#include "Tavrin_Kelvane/LoadStatus/SlotsShown.hpp"

#include <algorithm>

namespace SlotsShown {

Counts of(int free, int total) {
    const int shownTotal = std::max(total, 1);
    const int shownFree = std::clamp(free, 0, shownTotal);
    return {shownFree, shownTotal, shownTotal - shownFree};
}

int segments(const Counts& counts) { return std::max(counts.total, 2); }

int barWidth(const Counts& counts) { return 15 * std::min(counts.total, 8); }

}  // namespace SlotsShown
