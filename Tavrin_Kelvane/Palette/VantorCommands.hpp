#pragma once
// The main window's palette commands, in their order: every section of the main window,
// every settings pane the settings window shows, the update check, the Claude Code link
// (while it is known, possible and not made), the guide and the tour. What each command
// does is given by the caller.

#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"
#include "Tavrin_Kelvane/Palette/PaletteCommand.hpp"
#include "Tavrin_Kelvane/Settings/SettingsPane.hpp"

#include <functional>
#include <string_view>
#include <vector>

namespace VantorCommands {

// The usage store's key in the application's settings document.
inline constexpr std::string_view usageKey = "vantorPaletteUsage";

struct Actions {
    std::function<void(MainSection)> showSection;
    std::function<void(SettingsPane)> openSettings;
    std::function<void()> checkUpdates;
    std::function<void()> connectClaude;
    std::function<void()> showGuide;
    std::function<void()> showTour;
};

struct State {
    std::vector<SettingsPane> settingsPanes;
    // Known, with the tool that comes with the application, and not fully connected.
    bool offerClaude = false;
};

const std::vector<MainSection>& sections();
std::string_view sectionRawValue(MainSection section);
// The section's sidebar title.
std::string_view sectionTitle(MainSection section);

std::vector<PaletteCommand> commands(const State& state, const Actions& actions);

}  // namespace VantorCommands
