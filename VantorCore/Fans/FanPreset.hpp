#pragma once
// How the fans are driven: left to the system, a fixed boost, their maximum, or hot
// (the system's control until the processor is hot).

#include <optional>
#include <string_view>

enum class FanPreset { automatic, boost, max, hot };

namespace Fans {

// "auto", "boost", "max", "hot".
std::string_view rawValue(FanPreset preset);
std::optional<FanPreset> presetFrom(std::string_view raw);

}  // namespace Fans
