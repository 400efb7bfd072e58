/*
 * Resolves a home's standard folders and does small text operations on paths. The lookup builds a
 * key from the home and four XDG variables, and fills a cache entry under a mutex the first time
 * that key appears. The config folder must be resolved before the user folders, because their file
 * is read from it. The path helpers work on text alone and don't touch the disk.
 */
#include "VantorCore/Disk/DiskPlaces.hpp"

#include "Platform/UserDirs.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace DiskPlaces {

namespace {

std::string base(const char* variable, const std::string& home, const char* fallback) {
    return Paths::xdgBase(std::getenv(variable), home, fallback).string();
}

std::string env(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? value : "";
}

}  // namespace

std::string lastComponent(std::string_view path) {
    if (path == "/") return "/";
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parentOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return "";
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

// The character after the prefix must be a slash, so "/a/bc" is not under "/a/b" but "/a/b/c" is.
// Root needs its own test because its slash is already part of the prefix.
bool under(std::string_view path, std::string_view folder) {
    if (!path.starts_with(folder)) return false;
    return path.size() == folder.size() || path[folder.size()] == '/' || folder == "/";
}

const Places& of(const std::string& home) {
    using Key = std::tuple<std::string, std::string, std::string, std::string, std::string>;
    // The lock is held while the file is read, so concurrent callers with the same key share one
    // read. Entries are not replaced or erased here, which keeps returned references valid.
    static std::mutex lock;
    static std::map<Key, std::unique_ptr<Places>> known;
    Key key{home, env("XDG_DATA_HOME"), env("XDG_CONFIG_HOME"), env("XDG_STATE_HOME"), env("XDG_CACHE_HOME")};
    std::lock_guard hold(lock);
    if (auto it = known.find(key); it != known.end()) return *it->second;
    auto places = std::make_unique<Places>();
    places->home = home;
    places->data = base("XDG_DATA_HOME", home, ".local/share");
    places->config = base("XDG_CONFIG_HOME", home, ".config");
    places->state = base("XDG_STATE_HOME", home, ".local/state");
    places->cache = base("XDG_CACHE_HOME", home, ".cache");
    if (std::optional<std::string> text = Files::read(places->config + "/user-dirs.dirs")) {
        const auto folder = [&](std::string_view name) -> std::optional<std::string> {
            if (auto found = UserDirs::folderIn(*text, name, home)) return found->string();
            return std::nullopt;
        };
        places->desktop = folder("DESKTOP");
        places->documents = folder("DOCUMENTS");
        places->downloads = folder("DOWNLOAD");
    }
    return *known.emplace(std::move(key), std::move(places)).first->second;
}

}  // namespace DiskPlaces
