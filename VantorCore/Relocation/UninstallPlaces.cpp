/*
 * Answers questions about application paths, mostly by comparing text; realPath and namesIn are
 * the ones that look at the disk. The containment rules rest on isBelow, which expects absolute
 * paths without "." or ".." parts or a trailing slash on the folder. Links are not followed in
 * these comparisons, so a caller that cares resolves the path first.
 */
#include "VantorCore/Relocation/UninstallPlaces.hpp"

#include "Platform/Paths.hpp"
#include "VantorCore/Text/AsciiCase.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>

namespace Uninstall {

std::optional<std::string> realPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!::realpath(path.c_str(), buffer)) return std::nullopt;
    return std::string(buffer);
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* item = ::readdir(dir)) {
        std::string name = item->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
}

bool isWithin(std::string_view path, std::string_view folder) {
    return path == folder || isBelow(path, folder);
}

// The character after the prefix must be a slash, so "/a/bc" is not below "/a/b", and something
// must follow it, so "/a/b/" is not either. The root has its own case because it already ends in
// the slash the general rule looks for.
bool isBelow(std::string_view path, std::string_view folder) {
    if (folder == "/") return path.size() > 1 && path.front() == '/';
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool isAppImageName(std::string_view name) {
    constexpr std::string_view ending = ".appimage";
    return name.size() > ending.size() && Text::sameIgnoringASCIICase(name.substr(name.size() - ending.size()), ending);
}

std::string appNameOf(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept.
    std::string name = path.substr(path.rfind('/') + 1);
    if (isAppImageName(name)) return name.substr(0, name.size() - 9);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0) return name.substr(0, name.size() - 4);
    return name;
}

std::string userFlatpakApps(const std::string& home) {
    return (Paths::xdgBase(std::getenv("XDG_DATA_HOME"), home, ".local/share") / "flatpak" / "app").string();
}

bool isFlatpakId(std::string_view id) {
    // A leading "-" could be read as an option when the id is passed to a program, and the
    // character set below excludes "/", which keeps the id to one path component.
    if (id.empty() || id.size() > 255 || id.front() == '.' || id.front() == '-' ||
        id.find("..") != std::string_view::npos)
        return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

std::optional<std::string> userFlatpakId(const std::string& path, const std::string& home) {
    const std::string apps = userFlatpakApps(home);
    if (!isBelow(path, apps)) return std::nullopt;
    std::string id = path.substr(apps.size() + 1);
    if (id.find('/') != std::string::npos || !isFlatpakId(id)) return std::nullopt;
    return id;
}

bool isSystemManaged(const std::string& path) { return isBelow(path, "/snap") || isBelow(path, systemFlatpakApps); }

}  // namespace Uninstall
