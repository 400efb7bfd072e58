#pragma once
// This process's environment, as the readers that take a variable function expect it.

#include <cstdlib>
#include <optional>
#include <string>

namespace Environment {

// The value of the variable `name`; absent when it is not set.
inline std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace Environment
