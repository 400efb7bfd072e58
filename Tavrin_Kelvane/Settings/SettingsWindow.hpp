#pragma once
// The settings window: one for the whole run, built on first use and rebuilt after it was
// closed. It opens centred at the pane asked for, or, without one, at the pane remembered
// under "settingsPane" (first opening) or the one it shows (already open).

#include "Tavrin_Kelvane/Settings/SettingsPane.hpp"

#include <optional>
#include <string_view>

class QWidget;
class SettingsTabs;

namespace SettingsWindow {

// Opens the window at `pane` (a pane's raw value; "" or any other text: none) and brings
// it to the front. Nothing happens without a shared monitor.
void show(std::string_view pane);
void show(std::optional<SettingsPane> pane);

// The window while it exists, and its tabs.
QWidget* window();
SettingsTabs* tabs();

}  // namespace SettingsWindow
