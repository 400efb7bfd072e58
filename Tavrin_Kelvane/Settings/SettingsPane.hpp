#pragma once
// The panes of the settings window, their raw values (what "settingsPane" stores and
// callers name), tab titles and symbols, and which of them have a tab on this machine.

#include <optional>
#include <string_view>
#include <vector>

enum class SettingsPane { general, menuBar, notifications, fans, internet, ai, terminal, companions };

namespace SettingsPanes {

// The eight panes in tab order.
const std::vector<SettingsPane>& all();

std::string_view rawValue(SettingsPane pane);
// The pane whose raw value is exactly `text`; none for any other text.
std::optional<SettingsPane> parse(std::string_view text);

// The tab's label and the window's title while the pane is shown.
std::string_view title(SettingsPane pane);
// The name of the tab's symbol.
std::string_view symbol(SettingsPane pane);

// Whether this build has the pane at all: every pane is built.
bool built(SettingsPane pane);
// The tabs, in order: every built pane, the fans pane only where fans can be controlled,
// the terminal pane only beside the application's terminal windows.
std::vector<SettingsPane> visible(bool hasFans, bool hasTerminals = false);
// The pane a request for `pane` shows: itself when it has a tab, else the general pane.
SettingsPane shown(SettingsPane pane, bool hasFans, bool hasTerminals = false);

}  // namespace SettingsPanes
