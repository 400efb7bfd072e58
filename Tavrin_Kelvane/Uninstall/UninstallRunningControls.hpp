#pragma once
// The controls of an app that runs: a busy indicator while its quit is under way,
// otherwise "Закрыть" (asks it to quit) and "Принудительно…" (after the force-quit alert
// says so, forces it).

#include "Tavrin_Kelvane/Uninstall/UninstallWidgets.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

class QWidget;
class UninstallModel;

namespace UninstallRunningControls {

// The controls for `app`, small ones when `small`.
QWidget* make(UninstallModel& model, const Uninstall::App& app, const UninstallWidgets::Hooks& hooks, bool small,
              QWidget* parent);

}  // namespace UninstallRunningControls
