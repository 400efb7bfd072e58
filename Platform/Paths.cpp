/*
 * Works out the user's home, the XDG base folders and the product's own folders. Paths are built
 * anew at each call from the environment and the password database; the one thing remembered is
 * the moved root, which, once set, replaces the base folders for the product's places. A path
 * fetched before moveProductPlaces keeps pointing to the old place.
 */
#include "Platform/Paths.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace Paths {

fs::path home() {
    // An empty HOME counts as unset. The password database is asked next, and "/" is the last
    // resort.
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    return userDatabaseHome(::getuid()).value_or("/");
}

namespace {

// One field of the password database's entry for `uid`; absent without an entry or when
// the field is empty.
std::optional<std::string> userDatabaseField(uid_t uid, char* passwd::*field) {
    // sysconf gives -1 when the system names no size, hence the 16384 bytes instead.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    // A return of 0 alone is not enough: for an unknown uid getpwuid_r also returns 0 and leaves
    // `found` null.
    if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->*field &&
        *(found->*field)) {
        // Copied because the entry's strings lie in `buffer`, which ends with this call.
        return std::string(found->*field);
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> userDatabaseHome(uid_t uid) {
    std::optional<std::string> folder = userDatabaseField(uid, &passwd::pw_dir);
    if (!folder) return std::nullopt;
    return fs::path(*folder);
}

std::optional<std::string> userDatabaseName(uid_t uid) { return userDatabaseField(uid, &passwd::pw_name); }

fs::path xdgBase(const char* value, const fs::path& homeFolder, const fs::path& fallback) {
    if (value && *value && value[0] == '/') return value;
    return homeFolder / fallback;
}

fs::path dataHome() { return xdgBase(std::getenv("XDG_DATA_HOME"), home(), ".local/share"); }
fs::path cacheHome() { return xdgBase(std::getenv("XDG_CACHE_HOME"), home(), ".cache"); }
fs::path configHome() { return xdgBase(std::getenv("XDG_CONFIG_HOME"), home(), ".config"); }
fs::path stateHome() { return xdgBase(std::getenv("XDG_STATE_HOME"), home(), ".local/state"); }

namespace {

// Set once, on the main thread, before any other thread reads a product place.
std::optional<fs::path>& movedRoot() {
    static std::optional<fs::path> root;
    return root;
}

}  // namespace

// With the root moved to /tmp/x this is /tmp/x/data, without productFolder, which is added only
// under the shared XDG folders.
fs::path productData() { return movedRoot() ? *movedRoot() / "data" : dataHome() / productFolder; }
fs::path productConfig() { return movedRoot() ? *movedRoot() / "config" : configHome() / productFolder; }
fs::path productCache() { return movedRoot() ? *movedRoot() / "cache" : cacheHome() / productFolder; }
std::optional<fs::path> productStore() {
    if (!movedRoot()) return std::nullopt;
    return *movedRoot() / "store";
}
void moveProductPlaces(const fs::path& root) { movedRoot() = root; }
std::optional<fs::path> productPlacesRoot() { return movedRoot(); }

fs::path appGroupFolder() { return productData() / "group"; }

std::optional<fs::path> appGroupContainer() {
    const fs::path folder = appGroupFolder();
    std::error_code error;
    fs::create_directories(folder, error);
    // An existing folder is no error for create_directories, so repeated calls succeed.
    if (error || !fs::is_directory(folder, error)) return std::nullopt;
    fs::permissions(folder, fs::perms::owner_all, error);
    return folder;
}

}  // namespace Paths
