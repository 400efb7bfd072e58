#pragma once
// The windows' named sounds played from the freedesktop sound theme: first through
// libcanberra's player (`canberra-gtk-play -i NAME`, which follows the desktop's chosen
// theme and its event-sound switch), else the theme's file through the sound server
// (`paplay FILE`, the file found in freedesktop/stereo under the data folders' sounds/);
// where neither plays it, the desktop's beep. The players run one after the other on a
// queue of their own, each bounded in time, so a sound never holds up a window.

#include "Tavrin_Kelvane/Sound/SoundSink.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ThemeSounds {

// The theme's sound for a name the windows use: "Tink" (a proposal to answer) is
// "message", "Funk" (a warning such as low disk) "dialog-warning", "beep" (the alert
// sound) "bell"; any other name is the alert sound.
std::string freedesktopName(std::string_view name);

// The theme's file for a freedesktop name: freedesktop/stereo/NAME.oga (or .ogg, .wav)
// in the first of `soundFolders` that holds one; none when none does.
std::optional<std::filesystem::path> themeFile(const std::string& name,
                                               const std::vector<std::filesystem::path>& soundFolders);

struct Options {
    // The PATH the players are looked up on when a sound plays; absent: this process's.
    std::function<std::string()> searchPath;
    // The folders holding sound themes; absent: $XDG_DATA_HOME/sounds, then each folder
    // of $XDG_DATA_DIRS (/usr/local/share:/usr/share when unset) with sounds/.
    std::function<std::vector<std::filesystem::path>()> soundFolders;
    // The beep where no player could play the sound; called on the players' queue.
    // Absent: QApplication::beep on the GUI thread.
    std::function<void()> beep;
    double seconds = 10;  // the longest one player may take
};

std::shared_ptr<SoundSink> sink(Options options = {});

}  // namespace ThemeSounds
