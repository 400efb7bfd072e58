/*
 * Reads kernel clocks as seconds in a double: 5 s and 250000000 ns give 5.25.
 */
#include "Platform/Clock.hpp"

#include <ctime>

namespace Clock {

namespace {
double read(clockid_t id) {
    timespec ts{};
    ::clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
}  // namespace

double bootSeconds() { return read(CLOCK_BOOTTIME); }
double monotonicSeconds() { return read(CLOCK_MONOTONIC); }

}  // namespace Clock
