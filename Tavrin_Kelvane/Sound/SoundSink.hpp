#pragma once
// Where the application's short sounds go ("Tink", "Funk", beeps): the desktop's beep by
// default, a recorder in tests.

#include <memory>
#include <string_view>

struct SoundSink {
    virtual ~SoundSink() = default;
    virtual void play(std::string_view name) = 0;
};

// The desktop's own sound: every name plays as the system beep.
std::shared_ptr<SoundSink> systemSoundSink();
