// Older copies of the user's installed applications: among the apps that share an
// identifier, every copy but the newest, one that runs, one of the newest's version and
// one a process runs from. Removing them moves each to the trash, but only while the
// listing still gives it and it lies safely in the home folder.

#include "VantorCore/Disk/CleanupFinders.hpp"

#include "VantorCore/Relocation/Uninstall.hpp"

#include <algorithm>

namespace Cleanup {

namespace {

constexpr double listTimeout = 20;

std::vector<std::string> userAppRoots(bool userFolders) {
    std::vector<std::string> roots{"~/Applications", "~/.local/opt", "~/.local/bin"};
    if (userFolders) {
        roots.emplace_back("~/Downloads");
        roots.emplace_back("~/Desktop");
    }
    return roots;
}

// A missing or unreadable version becomes an empty list, so two copies without a usable version
// count as having the same version.
std::vector<std::int64_t> numbersOf(const Uninstall::App& app) {
    if (!app.version) return {};
    return versionNumbers(*app.version).value_or(std::vector<std::int64_t>{});
}

// The slash after the prefix matters: a process run from "/h/Tool2/bin" does not mark "/h/Tool" as
// used.
bool usedFrom(const Uninstall::App& app, const std::vector<std::string>& inUse) {
    return std::any_of(inUse.begin(), inUse.end(), [&](const std::string& exe) {
        return exe.size() > app.path.size() && exe.compare(0, app.path.size(), app.path) == 0 && exe[app.path.size()] == '/';
    });
}

}  // namespace

// Apps without an identifier are left out, since nothing ties them to other copies. Each group
// keeps the order of the listing.
std::map<std::string, std::vector<Uninstall::App>> appsByBundleID(const std::vector<Uninstall::App>& apps) {
    std::map<std::string, std::vector<Uninstall::App>> groups;
    for (const Uninstall::App& app : apps) {
        if (app.bundleID) groups[*app.bundleID].push_back(app);
    }
    return groups;
}

// Takes the listing from disk and leaves the choice to the overload below, which works only on the
// lists it is given.
std::vector<std::string> olderAppCopies(bool userFolders, const std::vector<std::string>& inUse) {
    return olderAppCopies(Uninstall::installedApps(false, listTimeout, Uninstall::home(), userAppRoots(userFolders)), inUse);
}

// Works in two passes per group, because a copy can be judged only once the newest is known. With
// versions 2.0, 3.1 and 3.1, one 3.1 becomes the newest, the other is kept for its equal version,
// and 2.0 is offered unless it is in use.
std::vector<std::string> olderAppCopies(const std::vector<Uninstall::App>& apps, const std::vector<std::string>& inUse) {
    std::vector<std::string> older;
    for (const auto& [id, group] : appsByBundleID(apps)) {
        if (group.size() < 2) continue;
        const Uninstall::App* newest = &group.front();
        for (const Uninstall::App& app : group) {
            if (versionPrecedes(numbersOf(*newest), numbersOf(app))) newest = &app;
        }
        const std::vector<std::int64_t> newestNumbers = numbersOf(*newest);
        for (const Uninstall::App& app : group) {
            if (app.path == newest->path || app.running || numbersOf(app) == newestNumbers || usedFrom(app, inUse)) continue;
            older.push_back(app.path);
        }
    }
    // The groups come in identifier order, so the paths need their own sort.
    std::sort(older.begin(), older.end());
    return older;
}

// Handles each path by itself: a refusal or a failed move adds one text and the loop goes on. An
// empty answer means that every path was moved.
std::vector<std::string> removeOlderAppCopies(const std::vector<std::string>& paths) {
    std::vector<std::string> errors;
    std::vector<std::string> listed;
    // Always lists with Downloads and Desktop included, because the paths may come from a search
    // that covered them.
    for (const Uninstall::App& app : Uninstall::installedApps(false, listTimeout, Uninstall::home(), userAppRoots(true)))
        listed.push_back(app.path);
    // The qualified name is needed: inside its own initializer, a plain "home" would mean the new
    // variable and not the function.
    const std::string home = Cleanup::home();
    for (const std::string& path : paths) {
        if (std::find(listed.begin(), listed.end(), path) == listed.end() || !isSafe(path, home)) {
            errors.push_back(path + ": refused");
            continue;
        }
        try {
            Uninstall::moveToTrash(path);
        } catch (const Uninstall::Error& e) {
            errors.push_back(path + ": " + e.what());
        }
    }
    return errors;
}

}  // namespace Cleanup
