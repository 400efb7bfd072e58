#pragma once
// A gentle slow-down: which fans fall far enough to be ramped, and the speed along the way.

#include "VantorCore/Readings/SMCFanInfo.hpp"

#include <map>
#include <optional>
#include <vector>

struct FanRamp {
    struct Leg {
        int fan = 0;
        double from = 0;
        double to = 0;
        bool autoAtEnd = false;  // the fan goes back to automatic control at the end
        friend bool operator==(const Leg&, const Leg&) = default;
    };

    std::vector<Leg> legs;
    double seconds = 0;
    friend bool operator==(const FanRamp&, const FanRamp&) = default;

    // Falls of more than this are ramped; smaller steps are taken at once.
    static constexpr double smallestFall = 300;

    // The legs for the fans that `targets` names (a target without a speed ends at the
    // fan's minimum, in automatic control) and that would slow down by more than
    // `smallestFall`; nothing without a duration or without legs. A fan is taken from its
    // target while manual with a known target, else from its measured speed.
    static std::optional<FanRamp> plan(const std::vector<FanInfo>& fans,
                                       const std::map<int, std::optional<double>>& targets, double seconds);
    // The speed `elapsed` seconds into the ramp: a smoothstep from `from` to `to`.
    static double speed(const Leg& leg, double elapsed, double seconds);
    // The same curve by the share of the ramp done (held within 0-1).
    static double along(const Leg& leg, double share);
};
