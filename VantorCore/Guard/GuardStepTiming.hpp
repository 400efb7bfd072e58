#pragma once
// The times and limits the guard's step decides by, and the small date helpers its
// phases share. Used by the step only.

#include "Platform/Clock.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace GuardStepTiming {

inline constexpr double heatBeforeSlowing = 6.0;     // hot this long: slowing starts, a release ends
inline constexpr double calmBeforeRelease = 60.0;
inline constexpr double longestSlowing = 900.0;      // then the release starts anyway, with a hold-off
inline constexpr double holdOff = 600.0;
inline constexpr double releaseSpacing = 30.0;
inline constexpr int busyReadyThreads = 2;
inline constexpr double dangerousSwapOuts = 1000.0;  // per second, more is danger
inline constexpr double safeSwapOuts = 200.0;        // per second, less is safe
inline constexpr double dangerBeforePause = 15.0;
inline constexpr double pauseSpacing = 30.0;
inline constexpr double safetyBeforeResume = 30.0;

inline Date later(Date date, double seconds) {
    return date + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}

// True when `since` is set and at least `seconds` before `now`.
inline bool lasted(const std::optional<Date>& since, Date now, double seconds) {
    return since && Clock::secondsBetween(*since, now) >= seconds;
}

// True when `last` is absent (the distant past) or at least `seconds` before `now`.
inline bool spaced(const std::optional<Date>& last, Date now, double seconds) {
    return !last || lasted(last, now, seconds);
}

inline std::vector<std::int32_t> ascending(const std::set<std::int32_t>& pids) { return {pids.begin(), pids.end()}; }

}  // namespace GuardStepTiming
