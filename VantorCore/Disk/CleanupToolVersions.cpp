/*
 * Searches the usual data and cache folders for places where several versions of a tool lie side
 * by side, and reports all but the newest. oldToolVersions starts collectOldVersions at each root,
 * which goes down until it meets a folder with at least two version folders. Versions that hold a
 * running executable are left out.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "Platform/Paths.hpp"
#include "VantorCore/Disk/CleanupListing.hpp"
#include "VantorCore/Disk/Cleanup.hpp"
#include "VantorCore/Text/Pattern.hpp"

#include <algorithm>

namespace Cleanup {

namespace {

// Roots are level 0, so folders up to two levels below a root have their entries examined.
constexpr int deepestVersionLevel = 2;

// These names are not entered during the descent.
const std::set<std::string>& skippedNames() {
    static const std::set<std::string> names{"Containers", "Group Containers", "MobileSync", "node_modules",
                                             "Google",     "Microsoft",        "AddressBook"};
    return names;
}

// The closing slash keeps "/x/1.2" from matching an executable under "/x/1.20".
bool runsInside(const std::string& folder, const std::vector<std::string>& inUse) {
    const std::string prefix = folder + "/";
    return std::any_of(inUse.begin(), inUse.end(),
                       [&](const std::string& executable) { return executable.rfind(prefix, 0) == 0; });
}

struct VersionCandidate {
    std::string path;
    std::vector<std::int64_t> numbers;
};

}  // namespace

std::vector<std::string> toolVersionRoots() {
    std::vector<std::string> roots{expandHome("~/Library/Application Support"), expandHome("~/.local/share"),
                                   expandHome("~/.cache")};
    for (const auto& base : {Paths::dataHome(), Paths::cacheHome()}) {
        // Brings the path to the form of the fixed roots, without trailing slashes, so that the
        // same folder is not added and scanned twice.
        std::string root = onResolvedHome(base.lexically_normal().string());
        while (root.size() > 1 && root.back() == '/') root.pop_back();
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
    return roots;
}

void collectOldVersions(const std::string& folder, int depth, const std::vector<std::string>& inUse,
                        std::vector<std::string>& into) {
    // Needs at least one dot: "v1.2.3" and "1.2-beta" match, while a plain "7" does not.
    static const Text::Pattern versionFolder(R"(^v?\d+(\.\d+){1,3}([-+._][\w.]+)?$)");
    if (depth > deepestVersionLevel) return;
    const auto names = entryNames(folder);
    if (!names) return;
    std::vector<VersionCandidate> candidates;
    for (const std::string& name : *names) {
        if (!versionFolder.foundIn(name)) continue;
        const std::string path = folder + "/" + name;
        if (!isFolder(path) || !isSafe(path)) continue;
        if (auto numbers = versionNumbers(name)) candidates.push_back({path, std::move(*numbers)});
    }
    // With fewer than two versions there is nothing to compare, so the search goes one level
    // deeper, into a single version folder as well. Once two are found, the search does not go
    // below this folder.
    if (candidates.size() < 2) {
        for (const std::string& name : *names) {
            if (name.front() == '.' || skippedNames().count(name)) continue;
            const std::string path = folder + "/" + name;
            if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".app") == 0) continue;
            if (isFolder(path) && isSafe(path)) collectOldVersions(path, depth + 1, inUse, into);
        }
        return;
    }
    // The pointer stays valid because candidates no longer grows. The first candidate remains the
    // choice unless a later one has a higher version.
    const VersionCandidate* newest = &candidates.front();
    for (const VersionCandidate& candidate : candidates)
        if (versionPrecedes(newest->numbers, candidate.numbers)) newest = &candidate;
    for (const VersionCandidate& candidate : candidates)
        if (candidate.path != newest->path && !runsInside(candidate.path, inUse)) into.push_back(candidate.path);
}

std::vector<std::string> oldToolVersions(const std::vector<std::string>& inUse) {
    std::vector<std::string> found;
    for (const std::string& root : toolVersionRoots())
        if (isFolder(root) && isSafe(root)) collectOldVersions(root, 0, inUse, found);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace Cleanup
