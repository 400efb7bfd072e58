#include "VantorCore/Queue/RunnerOffer.hpp"

bool RunnerOffer::isFree(Date now) const {
    // Compared in seconds, so dates far apart cannot overflow the clock's ticks.
    return free && Clock::secondsSince1970(now) - Clock::secondsSince1970(seen) <= staleAfter;
}
