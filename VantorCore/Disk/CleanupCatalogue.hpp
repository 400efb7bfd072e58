#pragma once
// The cleanup catalogue: the fixed targets (well-known caches, each with the folders
// where it lives on this system), the rows whose paths finders supply at preview time,
// and the busy-name sets that hold an item back while its program runs.
//
// A folder is written with a leading "~" for the home folder or "$XDG_CACHE_HOME" for
// the user's cache folder, and expanded at use (expandFolder).

#include "VantorCore/Disk/Cleanup.hpp"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Cleanup {

// The eleven fixed targets, in catalogue order; removal "contents" each.
const std::vector<Target>& targets();
// The row of an id whose paths a finder supplies (one of dynamicIDs()), with its texts,
// removal, recommendation and busy names and no folders. Throws std::out_of_range for
// any other id.
const Target& finderTarget(std::string_view id);

const std::set<std::string>& buildTools();
const std::set<std::string>& simulatorTools();
// Where project build folders are looked for when the configuration names no roots.
const std::vector<std::string>& defaultProjectRoots();

// The user's cache folder with its links resolved ($XDG_CACHE_HOME or ~/.cache).
std::string cacheHome();
// A catalogue folder made absolute: "~" and "$XDG_CACHE_HOME" expanded.
std::string expandFolder(std::string_view folder);

}  // namespace Cleanup
