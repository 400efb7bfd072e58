#pragma once
// The home folder as the cleanup engine sees it and the rule that keeps every finder and
// every removal inside it. The home folder is taken with its links resolved, so a home
// reached through a link (HOME=/home/me on a system where /home links elsewhere) still
// holds safe paths.

#include <string>

namespace Cleanup {

// The home folder with every link resolved; as given when it cannot be resolved.
std::string homeFolder();

// "~" or "~/rest" become the resolved home folder (followed by "/rest"); other paths
// stay as they are.
std::string expandHome(const std::string& path);

// A path written below the home folder as the environment names it (HOME unresolved)
// rewritten below the resolved home folder; other paths stay as they are. For folders
// named by XDG variables, which are built on HOME as given.
std::string onResolvedHome(const std::string& path);

// True when `path`, standardized ("~" expanded, "." and ".." resolved, doubled and
// trailing "/" dropped), lies below the home folder, is more than two characters longer
// than it, and passes through no link: resolving it gives the same path back.
bool isSafe(const std::string& path);

}  // namespace Cleanup
