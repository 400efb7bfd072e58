/*
 * Subtracts held time under a mutex: start 100, held 30, asked at 150 gives 20.
 */
#include "VantorCore/Queue/JobClock.hpp"

void JobClock::addHeld(double seconds) {
    std::lock_guard<std::mutex> guard(lock_);
    held_ += seconds;
}

double JobClock::running(double at) const {
    std::lock_guard<std::mutex> guard(lock_);
    const double seconds = at - start_ - held_;
    return seconds < 0 ? 0 : seconds;
}
