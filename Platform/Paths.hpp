#pragma once
// The user's base folders, in the places a Linux desktop keeps them: data (in place of
// Application Support), caches and configuration (where user defaults live).

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace Paths {

namespace fs = std::filesystem;

// $HOME, else the home folder of the password database, else "/".
fs::path home();

// The home folder of the password database's entry for `uid`; absent when there is no
// entry or it names no folder.
std::optional<fs::path> userDatabaseHome(uid_t uid);
// The login name of that entry; absent when there is no entry.
std::optional<std::string> userDatabaseName(uid_t uid);

// An XDG base folder: `value` when it is set to an absolute path, else `home`/`fallback`.
fs::path xdgBase(const char* value, const fs::path& home, const fs::path& fallback);

fs::path dataHome();    // $XDG_DATA_HOME or ~/.local/share
fs::path cacheHome();   // $XDG_CACHE_HOME or ~/.cache
fs::path configHome();  // $XDG_CONFIG_HOME or ~/.config
fs::path stateHome();   // $XDG_STATE_HOME or ~/.local/state

// The folder the application shares with its helpers and tools (the application
// group's container): "group" in the product's data folder, made 0700 on first request.
// Absent when it cannot be made.
std::optional<fs::path> appGroupContainer();
// Where that folder is, for readers that make nothing (it may be missing).
fs::path appGroupFolder();

// The product's own folder name inside each base folder.
inline constexpr const char* productFolder = "TavrinVantor";

// The product's own places: its folder in the data, configuration and cache base folders,
// and its data directory (absent: the store decides, from TAVVAN_STORE_DIR). A run that
// must leave them untouched moves all of them at once beneath one root of its own, before
// any of them is read; nothing moves them back.
fs::path productData();    // dataHome()/TavrinVantor, or ROOT/data
fs::path productConfig();  // configHome()/TavrinVantor, or ROOT/config
fs::path productCache();   // cacheHome()/TavrinVantor, or ROOT/cache
std::optional<fs::path> productStore();  // ROOT/store once moved
void moveProductPlaces(const fs::path& root);
// The root they were moved beneath, when they were.
std::optional<fs::path> productPlacesRoot();

}  // namespace Paths
