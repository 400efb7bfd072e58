#include "Tavrin_Kelvane/Sound/SoundSink.hpp"

#include "Tavrin_Kelvane/Sound/ThemeSounds.hpp"

// One player for the whole application: its sounds come one after the other.
std::shared_ptr<SoundSink> systemSoundSink() {
    static const std::shared_ptr<SoundSink> shared = ThemeSounds::sink();
    return shared;
}
