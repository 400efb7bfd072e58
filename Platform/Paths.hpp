#pragma once
// The user's base folders, in the places a Linux desktop keeps them: data (in place of
// Application Support), caches and configuration (where user defaults live).

#include <filesystem>

namespace Paths {

namespace fs = std::filesystem;

// $HOME, else the home folder of the password database, else "/".
fs::path home();

// An XDG base folder: `value` when it is set to an absolute path, else `home`/`fallback`.
fs::path xdgBase(const char* value, const fs::path& home, const fs::path& fallback);

fs::path dataHome();    // $XDG_DATA_HOME or ~/.local/share
fs::path cacheHome();   // $XDG_CACHE_HOME or ~/.cache
fs::path configHome();  // $XDG_CONFIG_HOME or ~/.config

// The product's own folder name inside each base folder.
inline constexpr const char* productFolder = "TavrinVantor";

}  // namespace Paths
