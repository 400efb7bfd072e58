#pragma once
// The panel of files earlier removals could not remove: one row each (name, app and why,
// a button that shows it in the file manager), the hint that they can be reached now, the
// choice to have the window offered again, "Оставить как есть" and "Повторить".

#include "Tavrin_Kelvane/Uninstall/UninstallWidgets.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

#include <QFrame>

class UninstallModel;

namespace UninstallFailuresPanel {

// The words for a failure's kind; the failure's own reason for `other`.
std::string kindText(const Uninstall::Failure& failure, AppLanguage language);

// Built for the model's `remaining` (not empty).
QFrame* make(UninstallModel& model, const UninstallWidgets::Hooks& hooks, QWidget* parent);

}  // namespace UninstallFailuresPanel
