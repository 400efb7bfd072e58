#pragma once
// Microseconds of wall-clock time since a moment of the steady clock.

#include <chrono>

namespace benchtools {

inline double microsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace benchtools
