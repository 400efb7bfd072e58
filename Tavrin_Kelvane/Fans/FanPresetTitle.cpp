/*
 * Maps each preset to its title; a value outside the enumeration leaves the switch and reads as
 * automatic.
 */
#include "Tavrin_Kelvane/Fans/FanPresetTitle.hpp"

std::string fanPresetTitle(FanPreset preset) {
    switch (preset) {
        case FanPreset::automatic: return "Авто";
        case FanPreset::boost: return "Усиленный";
        case FanPreset::max: return "Максимум";
        case FanPreset::hot: return "При нагреве";
    }
    return "Авто";
}
