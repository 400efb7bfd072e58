#pragma once
// When the low-disk panel is raised, left alone, refreshed or hidden, from the free
// space of the startup volume, the owner's threshold and when it was raised last.

#include "Platform/Clock.hpp"

#include <cstdint>
#include <optional>

namespace LowDiskRules {

inline constexpr std::int64_t gigabyte = std::int64_t{1} << 30;
// Free space this far above the threshold hides the panel and forgets its raising.
inline constexpr std::int64_t hidingMargin = 2 * gigabyte;
// Under this the disk is critically full.
inline constexpr std::int64_t criticalLevel = 5 * gigabyte;
// After a raising the panel is not raised again for this long unless it got critical.
inline constexpr double quietSeconds = 21'600;

struct State {
    std::optional<Date> shownAt;  // the last raising
    bool shownCritical = false;   // free was under the critical level then
};

enum class Step {
    recovered,  // enough space again: forget the raising, hide the panel
    unchanged,  // inside the band above the threshold: nothing at all
    quiet,      // raised lately and nothing got worse: refresh a visible panel
    raise,
};

// The threshold in bytes for the owner's whole gigabytes (unset, 0 or negative: 15);
// one past what 64 bits hold is held at their end.
std::int64_t threshold(std::optional<std::int64_t> lowDiskGB);
// The threshold plus the hiding margin, held at the end of 64 bits.
std::int64_t hidingLevel(std::int64_t threshold);

Step decide(const State& state, std::int64_t free, std::int64_t threshold, Date now);

}  // namespace LowDiskRules
