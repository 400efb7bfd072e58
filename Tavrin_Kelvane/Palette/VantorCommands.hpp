#pragma once
// The main window's palette commands, in their order: every section of the main window,
// every settings pane the settings window shows, a new terminal and the sessions no
// terminal window shows (where the application has terminal windows), the update check,
// the Claude Code link (while it is known, possible and not made), the connected companion
// modules, the guide and the tour.
// What each command does is given by the caller.

#include "Tavrin_Kelvane/MainWindow/MainSection.hpp"
#include "Tavrin_Kelvane/Palette/PaletteCommand.hpp"
#include "Tavrin_Kelvane/Settings/SettingsPane.hpp"
#include "RemoteCore/HostProtocol/TermMessage.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VantorCommands {

// The usage store's key in the application's settings document.
inline constexpr std::string_view usageKey = "vantorPaletteUsage";

struct Actions {
    std::function<void(MainSection)> showSection;
    std::function<void(SettingsPane)> openSettings;
    std::function<void()> checkUpdates;
    std::function<void()> connectClaude;
    // Opens the companion module with this catalogue id.
    std::function<void(const std::string& id)> openModule;
    std::function<void()> showGuide;
    std::function<void()> showTour;
};

// The terminal windows as the palette offers them.
struct TerminalEntries {
    // The session host's sessions that no terminal pane shows, multiplexer terminals'
    // sessions left out, in the host's order.
    std::vector<Term::TermSessionInfo> sessions;
    std::function<void()> openNew;
    std::function<void(const std::string& session)> openSession;
};

struct State {
    std::vector<SettingsPane> settingsPanes;
    // Known, with the tool that comes with the application, and not fully connected.
    bool offerClaude = false;
    // None where the application has no terminal windows.
    std::optional<TerminalEntries> terminals;
    // The connected companion modules, in catalogue order: id and product name.
    std::vector<std::pair<std::string, std::string>> modules;
};

const std::vector<MainSection>& sections();
std::string_view sectionRawValue(MainSection section);
// The section's sidebar title.
std::string_view sectionTitle(MainSection section);

std::vector<PaletteCommand> commands(const State& state, const Actions& actions);

}  // namespace VantorCommands
