#pragma once
// The owner's fan settings, kept as one JSON document under "fanSettings" in the
// application's user defaults, and the preset they put in force.

#include "VantorCore/Fans/FanPreset.hpp"

#include <array>
#include <string>
#include <string_view>

class UserDefaults;

struct FanSettings {
    double boostPercent = 60;       // share of the way from a fan's minimum to its maximum
    double hotCelsius = 80;         // processor temperature at which "hot" forces the fans
    FanPreset hotPreset = FanPreset::boost;  // what "hot" forces while hot
    bool restoreAtLaunch = true;    // the chosen preset is switched on again at start
    bool autoAfterSleep = false;    // after a wake the fans stay with the system
    double slowDownSeconds = 0;     // duration of the slow-down ramp; 0: at once

    static constexpr const char* key = "fanSettings";
    static constexpr double defaultBoost = 60;
    static constexpr double boostMin = 30, boostMax = 90;   // offered by the views
    static constexpr double hotMin = 60, hotMax = 95;
    static constexpr double hysteresis = 8;
    static constexpr std::array<double, 3> slowDownChoices{0, 10, 30};

    friend bool operator==(const FanSettings&, const FanSettings&) = default;

    // The stored settings; every key is optional, and a document that cannot be read
    // whole (not JSON, a value of the wrong type, an unknown preset) gives the defaults.
    // Stored values are not forced into the ranges the views offer.
    static FanSettings load(const UserDefaults& defaults);
    // Stores all six keys; throws DefaultsError when the document cannot be written.
    void save(UserDefaults& defaults) const;
    // The settings as their stored document, and back (nothing when it cannot be read).
    std::string json() const;
    static FanSettings fromJSON(std::string_view text);

    // The preset in force: a chosen "hot" is auto while cool and, while hot, max when
    // `hotPreset` is max, else boost; any other preset is itself.
    FanPreset effective(FanPreset chosen, bool hot) const;
};
