#pragma once
// Wall-clock dates and the clocks the system measures intervals with.

#include <chrono>
#include <cmath>
#include <cstdint>

// A point in wall-clock time. Stored documents carry dates in one of several forms
// (ISO-8601 text, seconds since 1970, seconds since 2001); all read into this type.
using Date = std::chrono::system_clock::time_point;

namespace Clock {

inline Date now() { return std::chrono::system_clock::now(); }

// Seconds since 1970-01-01 00:00:00 UTC, with fraction. Whole seconds and the fraction
// are converted apart, so a date read from seconds gives the same seconds back.
inline double secondsSince1970(Date date) {
    using namespace std::chrono;
    auto whole = floor<seconds>(date.time_since_epoch());
    auto rest = duration_cast<nanoseconds>(date.time_since_epoch() - whole);
    return static_cast<double>(whole.count()) + static_cast<double>(rest.count()) / 1e9;
}

// The caller keeps `seconds` finite and within a few thousand years of 1970.
inline Date fromSecondsSince1970(double seconds) {
    using namespace std::chrono;
    double whole = std::floor(seconds);
    auto nanos = static_cast<long long>(std::llround((seconds - whole) * 1e9));
    return Date(duration_cast<Date::duration>(std::chrono::seconds(static_cast<long long>(whole)) + nanoseconds(nanos)));
}

// 2001-01-01 00:00:00 UTC as seconds since 1970: the epoch of the reference-date form.
inline constexpr double referenceEpoch = 978307200.0;

// Seconds from `earlier` to `later` (negative when `later` comes first). Taken through
// seconds since 1970, so dates far apart cannot overflow the clock's ticks.
inline double secondsBetween(Date earlier, Date later) { return secondsSince1970(later) - secondsSince1970(earlier); }

inline double secondsSinceReference(Date date) { return secondsSince1970(date) - referenceEpoch; }
inline Date fromSecondsSinceReference(double seconds) { return fromSecondsSince1970(seconds + referenceEpoch); }

// A time before anything recorded (in 1684), well inside what a Date can hold.
inline Date distantPast() { return fromSecondsSince1970(-9e9); }

// Seconds on a clock that keeps counting while the machine sleeps.
double bootSeconds();
// Seconds on a clock that stands still while the machine sleeps (uptime).
double monotonicSeconds();

}  // namespace Clock
