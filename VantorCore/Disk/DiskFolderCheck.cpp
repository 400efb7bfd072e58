/*
 * Answers why a path cannot serve as a folder, or nothing: lstat fails for a missing path, stat
 * for a dangling link, and a link to a folder passes.
 */
#include "VantorCore/Disk/DiskUsage.hpp"

#include <sys/stat.h>

namespace DiskUsage {

std::optional<std::string> folderRefusal(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "No such folder: " + path;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "Not a folder: " + path;
    return std::nullopt;
}

}  // namespace DiskUsage
