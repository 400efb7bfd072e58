#pragma once
// Where the session host's socket lives and how this program names its own version.
// The folder is the product's folder under $XDG_DATA_HOME; it does not follow
// TAVVAN_STORE_DIR.

#include <filesystem>
#include <string>

namespace Term::TermPaths {

// $XDG_DATA_HOME/TavrinVantor, read afresh at each call.
std::filesystem::path supportFolder();

// The host's socket: "term.sock" in the support folder.
std::string socketPath();

// The lock file a host holds for its whole life: the socket path followed by ".lock".
std::filesystem::path lockPath(const std::string& socketPath);

// "VERSION (BUILD)" of this build, for example "0.1.0 (49)".
std::string appVersion();

// The short version alone, for example "0.1.0".
std::string shortVersion();

}  // namespace Term::TermPaths
