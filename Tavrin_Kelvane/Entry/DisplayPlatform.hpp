#pragma once
// Which of Qt's platforms the application runs on: the one the environment names, the
// desktop's when there is a display, else the offscreen platform, so the monitor runs
// (and keeps status.json fresh) on a machine without a screen.

#include <functional>
#include <optional>
#include <string>

namespace DisplayPlatform {

// The platform to ask Qt for; nothing leaves Qt's own choice. `variable` reads one
// environment variable (absent or empty counts as unset).
std::optional<std::string> choose(const std::function<std::optional<std::string>(const char*)>& variable);

// Sets QT_QPA_PLATFORM for this process when `choose` asks for a platform. Call before
// the application object is made.
void applyToEnvironment();

}  // namespace DisplayPlatform
