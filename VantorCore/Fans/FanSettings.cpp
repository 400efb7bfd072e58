/*
 * Turns the fan settings into a JSON document and back, and works out the preset in force. load
 * reads the stored bytes and passes them to fromJSON, which starts from the defaults and
 * overwrites only the members it finds; save stores what json() builds. The key names in fromJSON
 * and json() must stay the same, or a saved value is silently ignored on the next load.
 */
#include "VantorCore/Fans/FanSettings.hpp"

#include "Platform/UserDefaults.hpp"

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// The member under `name` when present; throws when it holds another kind.
template <class T> void member(const json& document, const char* name, T& out) {
    auto found = document.find(name);
    if (found == document.end()) return;
    // Any JSON number will do for a double, so 60 and 60.0 both load. The exception thrown for
    // another kind ends up in the catch of fromJSON.
    if constexpr (std::is_same_v<T, bool>) {
        if (!found->is_boolean()) throw std::invalid_argument(name);
    } else {
        if (!found->is_number()) throw std::invalid_argument(name);
    }
    out = found->get<T>();
}

}  // namespace

FanSettings FanSettings::fromJSON(std::string_view text) {
    try {
        const nlohmann::json document = nlohmann::json::parse(text);
        if (!document.is_object()) return {};
        FanSettings settings;
        member(document, "boostPercent", settings.boostPercent);
        member(document, "hotCelsius", settings.hotCelsius);
        member(document, "restoreAtLaunch", settings.restoreAtLaunch);
        member(document, "autoAfterSleep", settings.autoAfterSleep);
        member(document, "slowDownSeconds", settings.slowDownSeconds);
        if (auto preset = document.find("hotPreset"); preset != document.end()) {
            if (!preset->is_string()) return {};
            std::optional<FanPreset> known = Fans::presetFrom(preset->get<std::string>());
            // A fresh object is returned here, so members already read into `settings` are dropped
            // too and no half-read document gets through.
            if (!known) return {};
            settings.hotPreset = *known;
        }
        return settings;
    } catch (const std::exception&) {
        return {};
    }
}

std::string FanSettings::json() const {
    nlohmann::json document = {
        {"autoAfterSleep", autoAfterSleep}, {"boostPercent", boostPercent},
        {"hotCelsius", hotCelsius},         {"hotPreset", std::string(Fans::rawValue(hotPreset))},
        {"restoreAtLaunch", restoreAtLaunch}, {"slowDownSeconds", slowDownSeconds},
    };
    return document.dump();
}

FanSettings FanSettings::load(const UserDefaults& defaults) {
    std::optional<DefaultsData> stored = defaults.data(key);
    return stored ? fromJSON(stored->bytes) : FanSettings{};
}

void FanSettings::save(UserDefaults& defaults) const { defaults.set(key, DefaultsData{json()}); }

FanPreset FanSettings::effective(FanPreset chosen, bool hot) const {
    if (chosen != FanPreset::hot) return chosen;
    if (!hot) return FanPreset::automatic;
    return hotPreset == FanPreset::max ? FanPreset::max : FanPreset::boost;
}
