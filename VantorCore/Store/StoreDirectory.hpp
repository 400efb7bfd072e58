#pragma once
// Where the shared data directory is: TAVVAN_STORE_DIR when it is set and not empty,
// else the product folder in the user's data folder. Worked out from the environment at
// each call, so a process that points the variable elsewhere is followed at once.

#include <filesystem>

namespace VantorStore {

namespace fs = std::filesystem;

// The data directory of this process. Resolving creates nothing.
fs::path directory();

// The rule behind directory(): `storeDirValue` is the environment value (or null), a
// relative path is made absolute against the working directory, no "~" is expanded.
fs::path resolveDirectory(const char* storeDirValue, const fs::path& dataHome);

// Creates the data directory (0700) when it is missing; true when it exists afterwards.
bool ensureDirectory(const fs::path& dir);

}  // namespace VantorStore
