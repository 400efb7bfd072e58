#pragma once
// A catalogue target with its found paths made into a preview item.

#include "VantorCore/Disk/Cleanup.hpp"

#include <set>
#include <string>
#include <vector>

namespace Cleanup {

// The item of `target` for `paths`: skipped while one of its busy programs runs (the
// first in ascending order names the reason); no size, no command.
Item item(const Target& target, const std::vector<std::string>& paths, const std::set<std::string>& running);

}  // namespace Cleanup
