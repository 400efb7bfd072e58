/*
 * Translates presets to and from their names through one table, and works out the speed a preset
 * forces on a fan. FanEngine::clamp has the last word on that speed.
 */
#include "VantorCore/Fans/FanPreset.hpp"

#include "VantorCore/Fans/FanEngine.hpp"
#include "VantorCore/Text/RawNames.hpp"

#include <algorithm>
#include <utility>

namespace Fans {

namespace {

constexpr std::pair<FanPreset, std::string_view> presetNames[] = {
    {FanPreset::automatic, "auto"},
    {FanPreset::boost, "boost"},
    {FanPreset::max, "max"},
    {FanPreset::hot, "hot"},
};

// The boost share as a fraction, never outside 0.3-0.9.
double boostFraction(double percent) { return percent <= 30 ? 0.3 : std::min(percent, 90.0) / 100; }

}  // namespace

std::string_view rawValue(FanPreset preset) { return RawNames::nameOf(presetNames, preset); }

std::optional<FanPreset> presetFrom(std::string_view raw) { return RawNames::valueOf(presetNames, raw); }

std::optional<double> target(FanPreset preset, double min, double max, double boostPercent) {
    switch (preset) {
    case FanPreset::boost:
        // With a range of 1000 to 5000, a share of 50 gives 1000 + 4000 × 0.5 = 3000; a share of
        // 95 is held at 90 and gives 4600.
        return FanEngine::clamp(min + (max - min) * boostFraction(boostPercent), min, max);
    case FanPreset::max:
        return FanEngine::clamp(max, min, max);
    case FanPreset::automatic:
    case FanPreset::hot:
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace Fans
