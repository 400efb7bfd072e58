#pragma once
// The fan controller as the settings pictures show it: a demo instance that waits for
// nothing and sends nothing, at rest on the automatic preset, with the helper in the
// state a picture asks for.

#include "VantorCore/Fans/FanController.hpp"

namespace Render {

void showFanDemo(FanController& fans, FanController::HelperState helper);

}  // namespace Render
