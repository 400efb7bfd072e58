#pragma once
// The fan controller as the application runs it: on the GUI thread's event loop, with
// the helper at its socket, the service manager through systemd, the fans read from
// hwmon and the preset kept in the application's user defaults; and the wake watch that
// tells it the machine has slept.

#include "VantorCore/Fans/FanController.hpp"

#include <memory>

namespace FanEnvironment {

// The application's environment; `render` when started to render screenshots, which
// never connects to the helper.
FanControllerEnvironment application(bool render);

// A controller over the application's environment.
std::unique_ptr<FanController> makeController(bool render);

}  // namespace FanEnvironment
