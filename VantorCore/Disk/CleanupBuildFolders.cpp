/*
 * Walks the project roots for node_modules and .build folders whose project has not changed for a
 * week. projectBuildFolders() expands the roots and drops repeated ones, findBuildFolders()
 * descends from each root and appends its finds to one shared list, and lastChange() supplies the
 * date that is judged. Nothing is removed here; the result is a sorted list of paths.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "VantorCore/Disk/CleanupListing.hpp"
#include "VantorCore/Disk/Cleanup.hpp"

#include <algorithm>
#include <array>
#include <sys/stat.h>
#include <utility>

namespace Cleanup {

namespace {

constexpr int deepestProjectLevel = 5;
// Seven days in seconds, the span that the title of "project-build-folders" promises; change both
// together.
constexpr std::chrono::seconds idleAge{604800};

// Build folder name and the marker file that must stand beside it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> buildFolderPairs{{
    {"node_modules", "package.json"},
    {".build", "Package.swift"},
}};

// Neither build folder name is ever entered, so the search below one root cannot report a build
// folder inside another.
bool neverEntered(const std::string& name) {
    return name.empty() || name.front() == '.' || name == "node_modules" || name == "Pods" || name.ends_with(".app") ||
           name.ends_with(".xcodeproj") || name.ends_with(".xcworkspace");
}

}  // namespace

// Looks at the folder and its direct entries only, not deeper. Without a readable date the result
// is distantPast().
Date lastChange(const std::string& folder) {
    Date newest = modificationDate(folder).value_or(distantPast());
    if (const auto names = entryNames(folder)) {
        for (const std::string& name : *names)
            if (const auto date = modificationDate(folder + "/" + name); date && *date > newest) newest = *date;
    }
    return newest;
}

void findBuildFolders(const std::string& folder, int depth, Date now, std::vector<std::string>& into) {
    // A root has depth 0, so folders down to five levels below it are examined and the sixth level
    // is not.
    if (depth > deepestProjectLevel) return;
    const auto names = entryNames(folder);
    if (!names) return;
    const auto has = [&](std::string_view name) { return std::find(names->begin(), names->end(), name) != names->end(); };
    for (const auto& [buildName, marker] : buildFolderPairs) {
        if (!has(buildName) || !has(marker)) continue;
        const std::string candidate = folder + "/" + std::string(buildName);
        if (!isFolder(candidate) || !isSafe(candidate)) continue;
        // A recent change on either side keeps the folder: a project untouched for 30 days whose
        // build folder changed 2 days ago counts as 2 days old. Exactly seven days is enough to be
        // listed.
        const Date changed = std::max(lastChange(folder), lastChange(candidate));
        if (now - changed >= idleAge) into.push_back(candidate);
    }
    for (const std::string& name : *names) {
        if (neverEntered(name)) continue;
        const std::string child = folder + "/" + name;
        // entryKind does not follow the link, so a link to a folder is never entered.
        const auto kind = entryKind(child);
        if (!kind || *kind != S_IFDIR) continue;
        findBuildFolders(child, depth + 1, now, into);
    }
}

std::vector<std::string> projectBuildFolders(const std::vector<std::string>& roots, Date now) {
    std::vector<std::string> expanded;
    for (const std::string& root : roots) {
        // isSafe() compares with the resolved home, so "~" is replaced first and a root spelled
        // with an unresolved HOME is then rewritten.
        std::string path = onResolvedHome(expandHome(root));
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        if (std::find(expanded.begin(), expanded.end(), path) == expanded.end()) expanded.push_back(path);
    }
    std::vector<std::string> found;
    for (const std::string& root : expanded)
        if (isFolder(root) && isSafe(root)) findBuildFolders(root, 0, now, found);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace Cleanup
