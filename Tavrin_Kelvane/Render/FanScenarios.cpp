/*
 * Turns a picture's file name into a scenario and a kind of picture, and a scenario into the state
 * a fan controller previews. Both steps read one static table: fanPage hands out a pointer to a
 * row, and previewOf copies that row's values. The demo fans are the same for each scenario, so a
 * caller that wants them driven has to change them itself.
 */
#include "Tavrin_Kelvane/Render/FanScenarios.hpp"

namespace Render::FanScenariosFile {
namespace {

using Kind = FanController::HelperState::Kind;

constexpr FanScenario scenarios[] = {
    {"fans-off.png", Kind::notInstalled, FanPreset::automatic, false, false},
    {"fans-approve.png", Kind::needsApproval, FanPreset::automatic, false, false},
    {"fans-ready.png", Kind::ready, FanPreset::automatic, false, false},
    {"fans-boost.png", Kind::ready, FanPreset::boost, false, false},
    {"fans-applying.png", Kind::ready, FanPreset::boost, false, true},
    {"fans-hot-idle.png", Kind::ready, FanPreset::hot, false, false},
    {"fans-hot-on.png", Kind::ready, FanPreset::hot, true, false},
    {"fans-unavailable.png", Kind::unavailable, FanPreset::automatic, false, false},
};

struct Prefix {
    std::string_view text;
    FanPicture picture;
};
// Longer prefixes first: "card-narrow-" also begins with "card-".
constexpr Prefix prefixes[] = {
    {"card-narrow-", FanPicture::narrowCard},
    {"card-", FanPicture::card},
    {"settings-", FanPicture::pane},
    {"", FanPicture::popover},
};

}  // namespace
}  // namespace Render::FanScenariosFile

namespace Render {

std::span<const FanScenario> fanScenarios() { return FanScenariosFile::scenarios; }

std::optional<FanPage> fanPage(std::string_view file) {
    using namespace FanScenariosFile;
    // "card-fans-hot-on.png" fails the first prefix, loses "card-" to the second and matches
    // "fans-hot-on.png". The empty prefix fits any name, so a bare scenario name ends there.
    for (const Prefix& prefix : prefixes) {
        if (!file.starts_with(prefix.text)) continue;
        const std::string_view name = file.substr(prefix.text.size());
        // The page points into the static table, so it stays valid after the call. The fan pages
        // compare this address to tell whether a scenario is already staged; a pointer to a copy
        // would defeat that.
        for (const FanScenario& scenario : scenarios)
            if (name == scenario.name) return FanPage{&scenario, prefix.picture};
    }
    return std::nullopt;
}

std::vector<FanInfo> demoFans() {
    return {FanInfo(0, 2400, 1200, 5700, std::nullopt, false), FanInfo(1, 2500, 1200, 5900, std::nullopt, false)};
}

FanController::Preview previewOf(const FanScenario& scenario, Date now) {
    FanController::Preview state;
    state.helper = {scenario.helper, {}};
    state.preset = scenario.preset;
    state.hot = scenario.hot;
    state.cpuMax = scenario.cpuCelsius();
    // Left unset unless a preset is on its way, which only "fans-applying.png" shows.
    if (scenario.applying) state.applyingSince = now;
    return state;
}

}  // namespace Render
