// The user's "Library" on Linux and the test that a path in it may go as a leftover.

#include "Platform/Paths.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Relocation/UninstallPlaces.hpp"

#include <cstdlib>
#include <filesystem>

namespace Uninstall {

namespace {

std::string resolvedOr(const std::string& path) { return realPath(path).value_or(path); }

std::string base(const char* variable, const std::string& home, const char* fallback) {
    return resolvedOr(Paths::xdgBase(std::getenv(variable), home, fallback).string());
}

// The path with "." and ".." resolved by name and no trailing slash.
std::string standardized(const std::string& path) {
    std::string out = std::filesystem::path(path).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace

Library libraryOf(const std::string& home) {
    Library library;
    library.home = resolvedOr(home);
    library.config = base("XDG_CONFIG_HOME", library.home, ".config");
    library.cache = base("XDG_CACHE_HOME", library.home, ".cache");
    library.data = base("XDG_DATA_HOME", library.home, ".local/share");
    library.state = base("XDG_STATE_HOME", library.home, ".local/state");
    library.containers = resolvedOr(library.home + "/.var/app");
    return library;
}

bool isSafeLeftover(const std::string& path, const std::string& home) {
    if (path.empty() || path.front() != '/') return false;
    const std::string standard = standardized(path);
    const Library library = libraryOf(home);
    const std::string bases[] = {library.config, library.cache, library.data, library.state};
    bool inside = isBelow(standard, library.containers);
    for (const std::string& b : bases) inside = inside || isBelow(standard, b);
    if (!inside) return false;
    // Folders every application shares, and this system's own.
    for (const std::string& b : bases) {
        if (isWithin(standard, b + "/" + Paths::productFolder)) return false;
    }
    for (const char* shared : {"Trash", "keyrings", "flatpak"}) {
        if (isWithin(standard, library.data + "/" + shared)) return false;
    }
    if (standard == library.data + "/applications" || standard == library.config + "/autostart") return false;
    // Any link on the way, or nothing there, makes it unsafe.
    const std::optional<std::string> real = realPath(standard);
    return real && *real == standard;
}

}  // namespace Uninstall
