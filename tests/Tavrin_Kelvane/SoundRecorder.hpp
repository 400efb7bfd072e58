#pragma once
// The named sounds a test's windows played, in order, in place of the desktop's.

#include "Tavrin_Kelvane/Sound/SoundSink.hpp"

#include <string>
#include <string_view>
#include <vector>

struct SoundRecorder final : SoundSink {
    std::vector<std::string> played;
    void play(std::string_view name) override { played.emplace_back(name); }
};
