#pragma once
// Removes a file or a whole folder that lies beneath a given root, without ever
// following a link: every folder is opened relative to the one above it with
// O_NOFOLLOW, a link goes as itself, and a folder on another file system than the root
// stays.

#include <string>
#include <vector>

namespace Cleanup {

// Removes `relative` (components separated by "/", no "..") beneath `root`. Answers one
// line per failure, "PATH: reason" with the full path of what stayed and the system's
// English error text, or "PATH: refused (another file system)"; empty when all went.
std::vector<std::string> removeTreeBeneath(const std::string& root, const std::string& relative);

}  // namespace Cleanup
