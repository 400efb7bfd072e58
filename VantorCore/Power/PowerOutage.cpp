/*
 * Computes an outage's length from its start and optional end.
 */
#include "VantorCore/Power/PowerOutage.hpp"

std::optional<double> PowerOutage::duration() const {
    if (!end) return std::nullopt;
    return Clock::secondsBetween(start, *end);
}
