#include "Tavrin_Kelvane/Entry/DisplayPlatform.hpp"

#include "Platform/Environment.hpp"

#include <cstdlib>

namespace DisplayPlatform {

std::optional<std::string> choose(const std::function<std::optional<std::string>(const char*)>& variable) {
    auto set = [&](const char* name) {
        std::optional<std::string> value = variable(name);
        return value && !value->empty();
    };
    if (set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY")) return std::nullopt;
    return std::string("offscreen");
}

void applyToEnvironment() {
    if (std::optional<std::string> platform = choose(Environment::variable)) ::setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
}

}  // namespace DisplayPlatform
