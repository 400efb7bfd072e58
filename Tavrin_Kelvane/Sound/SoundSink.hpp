#pragma once
// Where the windows send their named sounds ("Tink", "Funk", a beep). A seam, so tests
// record what was played instead of hearing it.

#include <memory>
#include <string_view>

struct SoundSink {
    virtual ~SoundSink() = default;
    virtual void play(std::string_view name) = 0;
};

// The desktop's sink: every named sound is the desktop's beep.
std::shared_ptr<SoundSink> systemSoundSink();
