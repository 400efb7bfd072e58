#pragma once
// Wall-clock dates and the clocks the system measures intervals with.

#include <chrono>
#include <cstdint>

// A point in wall-clock time. Stored documents carry dates in one of several forms
// (ISO-8601 text, seconds since 1970, seconds since 2001); all read into this type.
using Date = std::chrono::system_clock::time_point;

namespace Clock {

inline Date now() { return std::chrono::system_clock::now(); }

// Seconds since 1970-01-01 00:00:00 UTC, with fraction.
inline double secondsSince1970(Date date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

inline Date fromSecondsSince1970(double seconds) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
}

// 2001-01-01 00:00:00 UTC as seconds since 1970: the epoch of the reference-date form.
inline constexpr double referenceEpoch = 978307200.0;

inline double secondsSinceReference(Date date) { return secondsSince1970(date) - referenceEpoch; }
inline Date fromSecondsSinceReference(double seconds) { return fromSecondsSince1970(seconds + referenceEpoch); }

// Seconds on a clock that keeps counting while the machine sleeps.
double bootSeconds();
// Seconds on a clock that stands still while the machine sleeps (uptime).
double monotonicSeconds();

}  // namespace Clock
