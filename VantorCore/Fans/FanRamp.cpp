/*
 * Picks the fans that would slow down sharply and computes their speeds along a smooth curve.
 */
#include "VantorCore/Fans/FanRamp.hpp"

#include <algorithm>

std::optional<FanRamp> FanRamp::plan(const std::vector<FanInfo>& fans, const std::map<int, std::optional<double>>& targets,
                                     double seconds) {
    // Written as a negation so that NaN is refused too.
    if (!(seconds > 0)) return std::nullopt;
    FanRamp ramp{{}, seconds};
    for (const FanInfo& fan : fans) {
        auto entry = targets.find(fan.id);
        if (entry == targets.end() || !(fan.maxRPM > 0)) continue;
        const double from = fan.manual && fan.targetRPM ? *fan.targetRPM : fan.rpm;
        const double to = entry->second.value_or(fan.minRPM);
        // From 2000 to 1700 is a fall of exactly 300 and gets no leg; a rise never does.
        if (from - to > smallestFall) ramp.legs.push_back({fan.id, from, to, !entry->second});
    }
    if (ramp.legs.empty()) return std::nullopt;
    return ramp;
}

double FanRamp::along(const Leg& leg, double share) {
    const double p = std::clamp(share, 0.0, 1.0);
    // From 3000 to 1000 at share 0.25 the factor is 2.5 × 0.0625 = 0.15625, giving 2687.5.
    return leg.from + (3 - 2 * p) * p * p * (leg.to - leg.from);
}

double FanRamp::speed(const Leg& leg, double elapsed, double seconds) {
    return along(leg, seconds > 0 ? elapsed / seconds : 1);
}
