#pragma once
// Where the application's short sounds go ("Tink", "Funk", "beep"): the desktop's sound
// theme by default (ThemeSounds.hpp), a recorder in tests.

#include <memory>
#include <string_view>

struct SoundSink {
    virtual ~SoundSink() = default;
    virtual void play(std::string_view name) = 0;
};

// The freedesktop sound theme's sound for each name, through libcanberra's player or the
// sound server; the desktop's beep (QApplication::beep) where neither can play it.
std::shared_ptr<SoundSink> systemSoundSink();
