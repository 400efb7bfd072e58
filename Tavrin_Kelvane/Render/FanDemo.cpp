/*
 * Builds a fresh preview for each call, setting only the helper and leaving the rest at its
 * defaults.
 */
#include "Tavrin_Kelvane/Render/FanDemo.hpp"

namespace Render {

void showFanDemo(FanController& fans, FanController::HelperState helper) {
    FanController::Preview shown;
    shown.helper = std::move(helper);
    fans.preview(shown);
}

}  // namespace Render
