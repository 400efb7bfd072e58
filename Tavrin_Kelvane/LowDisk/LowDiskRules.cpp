/*
 * Sorts a sample's free bytes into a step by testing the bands from the top down, so each test
 * relies on the earlier ones having failed.
 */
#include "Tavrin_Kelvane/LowDisk/LowDiskRules.hpp"

#include "Tavrin_Kelvane/Popover/LoadPageFigures.hpp"

#include <limits>

namespace LowDiskRules {

std::int64_t threshold(std::optional<std::int64_t> lowDiskGB) { return LoadPageFigures::lowDiskThreshold(lowDiskGB); }

std::int64_t hidingLevel(std::int64_t threshold) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    return threshold > most - hidingMargin ? most : threshold + hidingMargin;
}

// With a 15 GB threshold, 17 GB recovers and 16 GB changes nothing. An hour after a raising at 8
// GB, 7 GB stays quiet but 4 GB raises again.
Step decide(const State& state, std::int64_t free, std::int64_t threshold, Date now) {
    if (free >= hidingLevel(threshold)) return Step::recovered;
    if (free >= threshold) return Step::unchanged;
    if (state.shownAt && Clock::secondsBetween(*state.shownAt, now) <= quietSeconds &&
        (free >= criticalLevel || state.shownCritical))
        return Step::quiet;
    return Step::raise;
}

}  // namespace LowDiskRules
