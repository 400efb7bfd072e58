#pragma once
// A date some seconds after another, for the notices' retry and give-up times.

#include "Platform/Clock.hpp"

inline Date secondsAfter(Date from, double seconds) {
    return from + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds));
}
