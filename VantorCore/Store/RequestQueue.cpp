/*
 * Turns queue names and request ids into paths under the data directory and lists a folder's
 * request files. An id is checked before it becomes part of a path, and both path methods use the
 * same check, which lets callers test one result and dereference the other.
 */
#include "VantorCore/Store/RequestQueue.hpp"

#include "VantorCore/Store/StoreDirectory.hpp"

namespace VantorStore {

bool isPlainId(std::string_view id) {
    // Dots alone ("." and ".." above all, and none at all) name no request's file.
    if (id.find_first_not_of('.') == std::string_view::npos) return false;
    return id.find('/') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

std::vector<fs::path> jsonFilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return files;
    // The error-code form does not throw on a failed step: the listing ends there and the files
    // found so far are returned.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& p = it->path();
        if (p.extension() == ".json") files.push_back(p);
    }
    return files;
}

RequestQueue RequestQueue::named(std::string_view name) { return RequestQueue{directory() / std::string(name)}; }

std::optional<fs::path> RequestQueue::pendingFile(std::string_view id) const {
    if (!isPlainId(id)) return std::nullopt;
    return pending() / (std::string(id) + ".json");
}

std::optional<fs::path> RequestQueue::doneFile(std::string_view id) const {
    if (!isPlainId(id)) return std::nullopt;
    return done() / (std::string(id) + ".json");
}

}  // namespace VantorStore
