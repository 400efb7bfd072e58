/*
 * Tells whether a path lies among installed packages, first by the names in the path, which needs
 * no disk, then by looking for a pyvenv.cfg at the path and in each folder above it.
 */
#include "TermCore/Connector/PackageFolders.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <sys/stat.h>

namespace PackageFolders {

namespace {

constexpr std::string_view venvMark = "pyvenv.cfg";

bool isPackageFolderName(std::string_view name) {
    static constexpr std::array<std::string_view, 3> names{"site-packages", "dist-packages", "node_modules"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool holdsVenvMark(const std::string& folder) {
    struct stat st {};
    return ::lstat((folder + (folder == "/" ? "" : "/") + std::string(venvMark)).c_str(), &st) == 0;
}

}  // namespace

bool holds(const std::string& path) {
    std::string_view rest(path);
    std::string_view name;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        name = rest.substr(0, slash);
        if (isPackageFolderName(name)) return true;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    // `name` is now the last component, so a pyvenv.cfg counts by its name alone, even before it
    // exists.
    if (name == venvMark) return true;
    // The path itself and every folder above it, up to the root.
    for (std::string folder = path;;) {
        if (holdsVenvMark(folder)) return true;
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || folder == "/") return false;
        // For "/a/b" the folders tried are "/a/b", "/a" and "/". A slash at position 0 has to give
        // "/", as cutting there would leave an empty string.
        folder = slash == 0 ? "/" : folder.substr(0, slash);
    }
}

}  // namespace PackageFolders
