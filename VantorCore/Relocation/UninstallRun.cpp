// Removing an application with the leftovers the owner chose, and trying again what
// could not be removed. Nothing goes without the checks: the app must be one the listing
// offers and not running, a leftover must be found again and still be safe.

#include "VantorCore/Actions/FolderSize.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"
#include "VantorCore/Relocation/UninstallPlaces.hpp"
#include "VantorCore/Relocation/UninstallRemoval.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Text/Joined.hpp"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sys/stat.h>

namespace Uninstall {

namespace {

constexpr double listTimeout = 20;
constexpr double measureTimeout = 60;
constexpr double retryMeasureTimeout = 30;
constexpr std::int64_t gib = 1073741824;
constexpr std::int64_t mib = 1048576;
const std::string refusedReason = "refused (outside home or a link)";
const std::string goneReason = "not found again, left alone";

// Records one failure twice: as text for display and as an entry that can be stored and retried.
// Errors that should not become a retry entry are pushed to `errors` directly.
void fail(Result& result, const std::string& path, const std::string& reason, Failure::Kind kind,
          const std::string& app) {
    result.errors.push_back(path + ": " + reason);
    result.failures.push_back({path, reason, kind, app});
}

// Removes one item with the step; false when it failed (the failure is in `result`).
bool removeOne(Result& result, const Removal& remove, const std::string& path, std::int64_t size,
               const std::string& app) {
    try {
        // The step's answer tells whether the item was deleted at once. `trashed` receives the
        // path either way and so counts everything removed, with `deleted` as its subset. The size
        // is added after the step returns, so a failed item adds nothing to the total.
        const bool deletedAtOnce = remove(path);
        result.trashed.push_back(path);
        if (deletedAtOnce) result.deleted.push_back(path);
        result.bytes += size;
        return true;
    } catch (const Error& e) {
        fail(result, path, e.what(), failureKind(e, path), app);
        return false;
    }
}

// "N deleted, M to the Trash" or "N item(s) to the Trash".
std::string removalSummary(const Result& result) {
    if (!result.deleted.empty()) {
        // `trashed` includes the deleted items, hence the subtraction: 3 removed with 1 of them
        // deleted reads "1 deleted, 2 to the Trash".
        return std::to_string(result.deleted.size()) + " deleted, " +
               std::to_string(result.trashed.size() - result.deleted.size()) + " to the Trash";
    }
    return std::to_string(result.trashed.size()) + " item(s) to the Trash";
}

std::string sizeText(std::int64_t bytes) {
    // Whole megabytes, rounded down: 5000000 bytes read "4 MB" and anything under 1 MiB "0 MB".
    // From 1 GiB on there is one decimal, so 1610612736 bytes read "1.5 GB".
    if (bytes < gib) return std::to_string(bytes / mib) + " MB";
    char text[48];
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / static_cast<double>(gib));
    return text;
}

// Something stands at the path, a link only when it leads somewhere.
bool targetExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

Result run(const std::string& appPath, const std::vector<std::string>& leftovers, const std::string& actor,
           const std::string& detail, bool permanently, const std::string& home, const std::vector<std::string>& roots,
           bool logActions, const Removal& remove) {
    return run(appPath, leftovers, actor, detail, permanently, home, roots, logActions, remove, Sources{});
}

Result run(const std::string& appPath, const std::vector<std::string>& chosen, const std::string& actor,
           const std::string& detail, bool permanently, const std::string& home, const std::vector<std::string>& roots,
           bool logActions, const Removal& remove, const Sources& sources) {
    Result result;
    // The default step keeps a pointer into `result`, so it must not outlive this call.
    const Removal step = remove ? remove : defaultRemoval(permanently, &result.leftAlone);
    const std::string appName = appNameOf(appPath);

    const std::vector<App> apps = installedApps(false, listTimeout, home, roots, sources);
    // The path must equal a listed one character for character; another spelling of the same
    // folder is turned down.
    const auto listed = std::find_if(apps.begin(), apps.end(), [&](const App& a) { return a.path == appPath; });
    if (listed == apps.end()) {
        result.errors.push_back(appPath + ": not an installed app Tavrin Kelvane offers");
        return result;
    }
    App app = *listed;
    if (app.running) {
        result.errors.push_back(app.name + " is running: quit it first");
        return result;
    }

    // The leftovers are searched anew, and the caller's choice merely selects among them. A path
    // the search does not find is reported as gone and never reaches the removal step.
    const std::vector<Leftover> fresh = leftovers(app, apps, true, measureTimeout, home);
    // The set also drops duplicates, so a path chosen twice is handled once.
    const std::set<std::string> wanted(chosen.begin(), chosen.end());
    for (const std::string& path : wanted) {
        const bool foundAgain = std::any_of(fresh.begin(), fresh.end(), [&](const Leftover& l) { return l.path == path; });
        if (!foundAgain) fail(result, path, goneReason, Failure::Kind::gone, appName);
    }

    // Measured before the removal, since afterwards nothing stands at the path. An unknown size
    // counts as 0 and does not stop the run.
    std::vector<App> alone{app};
    measureApps(alone, measureTimeout);
    // The app goes first: if it cannot be removed, its leftovers stay, so an app that is still
    // installed does not lose its settings. This return also skips the log entry.
    if (!removeOne(result, step, app.path, alone.front().bytes.value_or(0), appName)) return result;

    for (const Leftover& leftover : fresh) {
        if (!wanted.contains(leftover.path)) continue;
        // Tested again right before the removal, because measuring and removing the app took time
        // in which a folder may have been swapped for a link.
        if (!isSafeLeftover(leftover.path, home)) {
            fail(result, leftover.path, refusedReason, Failure::Kind::refused, appName);
            continue;
        }
        // A failure here is recorded in `result` and the loop goes on with the next leftover.
        removeOne(result, step, leftover.path, leftover.bytes.value_or(0), appName);
    }

    if (logActions) {
        std::string text = sizeText(result.bytes) + " · " + removalSummary(result);
        if (!result.errors.empty()) text += " · " + std::to_string(result.errors.size()) + " error(s)";
        if (!detail.empty()) text += " · " + detail;
        VantorStore::log({Clock::now(), actor, "uninstall", 0, app.name, text});
    }
    return result;
}

Result retry(const std::vector<Failure>& failures, bool permanently, const std::string& home, bool logActions,
             const Removal& remove) {
    return retry(failures, permanently, home, logActions, remove, roots(), Sources{});
}

Result retry(const std::vector<Failure>& failures, bool permanently, const std::string& home, bool logActions,
             const Removal& remove, const std::vector<std::string>& roots, const Sources& sources) {
    Result result;
    const Removal step = remove ? remove : defaultRemoval(permanently, &result.leftAlone);
    std::optional<std::vector<App>> apps;  // listed once, when an item needs it
    const auto listedNow = [&](const std::string& path) {
        // Listing is costly, so it waits for the first item that needs it and then serves the
        // remaining ones.
        if (!apps) apps = installedApps(false, listTimeout, home, roots, sources);
        return std::any_of(apps->begin(), apps->end(), [&](const App& a) { return a.path == path; });
    };
    for (const Failure& failure : failures) {
        // An item that has disappeared since needs no retry and is skipped without an error.
        if (!targetExists(failure.path)) continue;
        // The path rule comes first and usually spares the listing. An application's own folder
        // normally lies outside the library, so it passes by being listed instead.
        if (!isSafeLeftover(failure.path, home) && !listedNow(failure.path)) {
            fail(result, failure.path, refusedReason, Failure::Kind::refused, failure.app);
            continue;
        }
        // du answers in KiB, so 12 becomes 12288 bytes; no answer in time counts as 0.
        const std::int64_t size = folderSizeWithDu(failure.path, retryMeasureTimeout).value_or(0) * 1024;
        removeOne(result, step, failure.path, size, failure.app);
    }
    // A retry that removed nothing leaves no log entry, even when it met errors.
    if (logActions && !result.trashed.empty()) {
        // Several failures of one app share its name, and the set lists it once, in sorted order.
        std::set<std::string> names;
        for (const Failure& f : failures) names.insert(f.app);
        std::string text = std::to_string(result.bytes / mib) + " MB · " + removalSummary(result) + " · retry";
        if (!result.errors.empty()) text += " · " + std::to_string(result.errors.size()) + " error(s)";
        VantorStore::log({Clock::now(), "owner", "uninstall", 0,
                          Text::joined(std::vector<std::string>(names.begin(), names.end()), ", "), text});
    }
    return result;
}

}  // namespace Uninstall
