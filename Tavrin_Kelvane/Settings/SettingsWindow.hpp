#pragma once
// The settings window. This build has one plain window: the fans pane, the internet
// guard's pane, or for any other pane the queue and guard options with the network
// trail's group; it opens only when something asks for it, never at launch.

#include <string_view>

class QWidget;

namespace SettingsWindow {

// Opens the window (one for the whole run) and brings it to the front.
void show(std::string_view pane);

// The window while it exists.
QWidget* window();

}  // namespace SettingsWindow
