#include "Tavrin_Kelvane/Entry/DisplayPlatform.hpp"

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
    std::optional<std::string> platform = choose([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    });
    if (platform) ::setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
}

}  // namespace DisplayPlatform
