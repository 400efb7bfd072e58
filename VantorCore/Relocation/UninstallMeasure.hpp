#pragma once
// Sizes of several folders or files at once, each with du under its own time limit.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Uninstall {

// One size in bytes per path, in order; absent where du gave no answer in time.
std::vector<std::optional<std::int64_t>> sizesOf(const std::vector<std::string>& paths, double timeout);

}  // namespace Uninstall
