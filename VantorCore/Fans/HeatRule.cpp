/*
 * Decides hot with hysteresis: at threshold 80 it starts at 80, ends at 72.
 */
#include "VantorCore/Fans/HeatRule.hpp"

#include "VantorCore/Fans/FanSettings.hpp"

bool HeatRule::active(bool was, std::optional<double> celsius, double threshold) {
    if (!celsius) return false;
    return was ? *celsius > threshold - FanSettings::hysteresis : *celsius >= threshold;
}
