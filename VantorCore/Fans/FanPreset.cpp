#include "VantorCore/Fans/FanPreset.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <utility>

namespace Fans {

namespace {

constexpr std::pair<FanPreset, std::string_view> presetNames[] = {
    {FanPreset::automatic, "auto"},
    {FanPreset::boost, "boost"},
    {FanPreset::max, "max"},
    {FanPreset::hot, "hot"},
};

}  // namespace

std::string_view rawValue(FanPreset preset) { return RawNames::nameOf(presetNames, preset); }

std::optional<FanPreset> presetFrom(std::string_view raw) { return RawNames::valueOf(presetNames, raw); }

}  // namespace Fans
