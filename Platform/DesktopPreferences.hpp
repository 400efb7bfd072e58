#pragma once
// What the desktop asks of every program's look: whether motion is to be reduced and how
// much larger than standard texts are to be. Asked first of the settings portal on the
// session bus (org.freedesktop.portal.Settings: the freedesktop appearance's
// reduced-motion, GNOME's enable-animations and text-scaling-factor, KDE's animation
// factor), then of GNOME's settings through `gsettings`, then of KDE's kdeglobals;
// where none answers, motion stays on and texts keep their standard size.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace DesktopPreferences {

struct Preferences {
    bool reduceMotion = false;
    double textScale = 1.0;  // from 0.5 to 3

    bool operator==(const Preferences&) const = default;
};

// Where the answers come from.
struct Sources {
    std::string busAddress;  // the session bus; empty: no portal is asked
    std::string gsettings;   // the program; empty: not installed
    // kdeglobals files, the one that wins first.
    std::vector<std::filesystem::path> kdeGlobals;
    // KDE's own settings before GNOME's (on a KDE desktop).
    bool kdeFirst = false;
    double seconds = 1;  // for each question asked of the portal or of gsettings
};

// This login's: the session bus, `gsettings` on PATH, kdeglobals in $XDG_CONFIG_HOME and
// $XDG_CONFIG_DIRS, KDE first when $XDG_CURRENT_DESKTOP names it.
Sources systemSources();

Preferences read(const Sources& sources);

// What `gsettings get` printed for a flag ("true", "false") or a number ("1.25"); absent
// for anything else.
std::optional<bool> gsettingsFlag(std::string_view output);
std::optional<double> gsettingsNumber(std::string_view output);

// AnimationDurationFactor of the [KDE] group of a kdeglobals text; absent when not set.
std::optional<double> kdeAnimationFactor(std::string_view text);

// A text scale the desktop gave, kept from 0.5 to 3; 1 for one that is not a number.
double validTextScale(double scale);

}  // namespace DesktopPreferences
