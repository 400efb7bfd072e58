#pragma once
// The selected app's part of the uninstaller window: its name and size, its path, the
// notice and controls while it runs, the force-quit choice, and its leftovers with one
// checkbox each.

#include "Tavrin_Kelvane/Uninstall/UninstallWidgets.hpp"

#include <QWidget>

class UninstallModel;

namespace UninstallDetails {

// Built for the model's current selection (the model must have one).
QWidget* make(UninstallModel& model, const UninstallWidgets::Hooks& hooks, QWidget* parent);

// The home folder shown as "~".
std::string abbreviated(const std::string& path, const std::string& home);

}  // namespace UninstallDetails
