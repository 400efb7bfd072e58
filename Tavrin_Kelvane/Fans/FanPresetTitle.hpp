#pragma once
// The title of each fan preset wherever presets are shown.

#include "VantorCore/Fans/FanPreset.hpp"

#include <string>

// "Авто", "Усиленный", "Максимум", "При нагреве".
std::string fanPresetTitle(FanPreset preset);
