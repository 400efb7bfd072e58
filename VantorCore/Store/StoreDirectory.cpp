/*
 * Chooses the data directory: a path from Paths::productStore() comes first, then the environment
 * value, then the product folder in the data home.
 */
#include "VantorCore/Store/StoreDirectory.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"

#include <cstdlib>
#include <optional>

namespace VantorStore {

fs::path resolveDirectory(const char* storeDirValue, const fs::path& dataHome) {
    // An empty value counts as unset.
    if (storeDirValue && *storeDirValue) {
        std::error_code ec;
        fs::path p = fs::absolute(fs::path(storeDirValue), ec);
        // If the path cannot be made absolute, the value is used as given.
        return ec ? fs::path(storeDirValue) : p;
    }
    return dataHome / Paths::productFolder;
}

fs::path directory() {
    if (std::optional<fs::path> moved = Paths::productStore()) return *moved;
    return resolveDirectory(std::getenv("TAVVAN_STORE_DIR"), Paths::dataHome());
}

bool ensureDirectory(const fs::path& dir) { return Files::createDirectories(dir, 0700); }

}  // namespace VantorStore
