#pragma once
// The selected app's part of the uninstaller window: its name and size, its path, the
// notice and controls while it runs, the force-quit choice, and its leftovers with one
// checkbox each.

#include "Tavrin_Kelvane/Uninstall/UninstallWidgets.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

#include <QWidget>

class UninstallModel;

namespace UninstallDetails {

// Built for the model's current selection (the model must have one).
QWidget* make(UninstallModel& model, const UninstallWidgets::Hooks& hooks, QWidget* parent);

// The home folder shown as "~".
std::string abbreviated(const std::string& path, const std::string& home);

// The folders the leftovers lie in, each once in the order first met, a folder inside
// the home folder written from "~": "~/.cache, ~/.config, ~/.var/app". The list is
// isolated as one left-to-right run, so it reads the same in a right-to-left sentence.
std::string leftoverFolders(const std::vector<Uninstall::Leftover>& leftovers);

// The folders leftovers are looked for in, written and isolated the same way:
// "~/.config, ~/.cache, ~/.local/share, ~/.local/state, ~/.var/app" by default.
std::string searchedFolders(const std::string& home);

}  // namespace UninstallDetails
