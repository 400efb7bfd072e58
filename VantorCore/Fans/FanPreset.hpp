#pragma once
// How the fans are driven: left to the system, a fixed boost, their maximum, or hot
// (the system's control until the processor is hot), and the speed each asks of a fan.

#include <optional>
#include <string_view>

enum class FanPreset { automatic, boost, max, hot };

namespace Fans {

// "auto", "boost", "max", "hot".
std::string_view rawValue(FanPreset preset);
std::optional<FanPreset> presetFrom(std::string_view raw);

// The speed `preset` forces on a fan with this range: boost lies `boostPercent` of the
// way from minimum to maximum (the share kept within 30-90 %), max is the maximum, both
// clamped as the fan engine clamps what it is asked. Nothing for auto and hot (resolve hot first).
std::optional<double> target(FanPreset preset, double min, double max, double boostPercent);

}  // namespace Fans
