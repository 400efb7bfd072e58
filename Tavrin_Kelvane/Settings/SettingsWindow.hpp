#pragma once
// The settings window. This build has one plain window with the queue and guard options,
// whatever pane is asked for; it opens only when something asks for it, never at launch.

#include <string_view>

class QWidget;

namespace SettingsWindow {

// Opens the window (one for the whole run) and brings it to the front.
void show(std::string_view pane);

// The window while it exists.
QWidget* window();

}  // namespace SettingsWindow
