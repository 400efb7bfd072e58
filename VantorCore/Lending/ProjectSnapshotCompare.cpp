/*
 * Compares manifests by path and holds one against the size limits. Given the same two manifests,
 * need returns the paths that are new or changed and removed those that are gone. A broken limit
 * comes back from limitsExceeded as a text, not as an exception.
 */
#include "VantorCore/Lending/ProjectSnapshot.hpp"

#include <unordered_map>
#include <unordered_set>

namespace Snapshot {

std::vector<std::string> need(const Manifest& newer, const Manifest& older) {
    std::unordered_map<std::string, const ManifestEntry*> held;
    held.reserve(older.size());
    for (const ManifestEntry& e : older) held[e.path] = &e;  // a later entry for a path wins
    std::vector<std::string> out;
    for (const ManifestEntry& e : newer) {
        auto found = held.find(e.path);
        // Mode takes no part, so a path whose mode alone differs is not listed.
        if (found == held.end() || found->second->size != e.size || found->second->sha256 != e.sha256) out.push_back(e.path);
    }
    return out;
}

std::vector<std::string> removed(const Manifest& newer, const Manifest& older) {
    std::unordered_set<std::string> kept;
    kept.reserve(newer.size());
    for (const ManifestEntry& e : newer) kept.insert(e.path);
    std::vector<std::string> out;
    for (const ManifestEntry& e : older) {
        if (!kept.contains(e.path)) out.push_back(e.path);
    }
    return out;
}

std::optional<std::string> limitsExceeded(const Manifest& entries) {
    if (entries.size() > maxFiles) return "the snapshot has " + std::to_string(entries.size()) + " files (limit 20000)";
    // Runs before the sum so that a single oversized file is named.
    for (const ManifestEntry& e : entries) {
        if (e.size > maxBytes) return e.path + " is over the snapshot limit (500 MB)";
    }
    std::int64_t total = 0;
    for (const ManifestEntry& e : entries) {
        // The builtin reports a sum too large for 64 bits instead of letting it wrap below the
        // limit.
        if (__builtin_add_overflow(total, e.size, &total) || total > maxBytes) return "the snapshot is over 500 MB (the limit)";
    }
    return std::nullopt;
}

// Every bit of linkMode must be set; sharing some of them is not enough.
bool isLink(const ManifestEntry& entry) { return (entry.mode & linkMode) == linkMode; }

}  // namespace Snapshot
