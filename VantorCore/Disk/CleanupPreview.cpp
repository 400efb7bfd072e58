/*
 * Gathers the catalogue's items, then those of the finders, and only then measures, filters and
 * sorts them. The running names are read once at the start and passed to every step that makes
 * items, so all are judged against the same set. Steps that find no paths add no item.
 */
#include "VantorCore/Disk/CleanupPreview.hpp"

#include "VantorCore/Disk/CleanupCatalogue.hpp"
#include "VantorCore/Disk/CleanupFinders.hpp"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace Cleanup {

namespace {

// A catalogue folder counts when it is a folder, safe, and lists at least one entry.
bool counts(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !isSafe(folder)) return false;
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return false;
    bool any = false;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            any = true;
            // One real entry settles the answer, so a large folder is not read to its end.
            break;
        }
    }
    ::closedir(listing);
    return any;
}

// Adds one item per target that has at least one counting folder. A path reached through two of
// the target's folders is listed once; otherwise measure would add its size twice.
void fixedItems(std::vector<Item>& items, const std::set<std::string>& running) {
    for (const Target& target : targets()) {
        std::vector<std::string> paths;
        for (const std::string& folder : target.folders) {
            std::string expanded = expandFolder(folder);
            if (std::ranges::find(paths, expanded) == paths.end() && counts(expanded)) paths.push_back(std::move(expanded));
        }
        if (!paths.empty()) items.push_back(item(target, std::move(paths), running));
    }
}

void foundItem(std::vector<Item>& items, std::string_view id, std::vector<std::string> paths,
               const std::set<std::string>& running) {
    if (!paths.empty()) items.push_back(item(finderTarget(id), std::move(paths), running));
}

// Roots from the configuration replace the default ones entirely. Without access to the user
// folders the protected roots are dropped; the test uses the expanded path, but the roots are
// returned as they were written.
std::vector<std::string> projectRoots(const VantorConfig& config, bool userFolders) {
    std::vector<std::string> roots = config.projectRoots.value_or(defaultProjectRoots());
    if (!userFolders) std::erase_if(roots, [](const std::string& root) { return isProtected(expandHome(root)); });
    return roots;
}

}  // namespace

// Sets no size; preview leaves that to measure, which fills in only items that have none yet.
Item item(const Target& target, std::vector<std::string> paths, const std::set<std::string>& running) {
    Item out;
    out.id = target.id;
    out.title = target.title;
    out.titleRu = target.titleRu;
    out.paths = std::move(paths);
    out.removal = target.removal;
    out.after = target.after;
    out.afterRu = target.afterRu;
    out.recommended = target.recommended;
    // Both sets are ordered, so the first common name is the smallest.
    for (const std::string& name : target.busy) {
        if (!running.contains(name)) continue;
        out.skipped = name + " is running";
        out.skippedRu = "сейчас работает " + name;
        break;
    }
    return out;
}

std::vector<Item> preview(const VantorConfig& config, double timeout, bool userFolders,
                          const ProcessTable::Source& processes) {
    const std::set<std::string> running = runningNames(processes);
    std::vector<Item> items;
    fixedItems(items, running);
    foundItem(items, "unavailable-simulators", unavailableSimulatorFolders(), running);
    // This finder runs only when the user folders may be searched.
    if (userFolders) foundItem(items, "installers", oldInstallers(Clock::now()), running);
    foundItem(items, "project-build-folders", projectBuildFolders(projectRoots(config, userFolders), Clock::now()),
              running);
    for (Item& found : dynamicItems(running, runningExecutables(processes), userFolders, Clock::now()))
        items.push_back(std::move(found));

    measure(items, timeout);
    // Must follow measure. An item whose size could not be measured stays, since an absent size
    // does not prove it small; one of exactly 20971520 bytes stays too.
    std::erase_if(items, [](const Item& item) { return item.bytes && *item.bytes < smallestItem; });
    // Unmeasured items count as 0 and go to the end; items of equal size keep the order in which
    // they were added.
    std::ranges::stable_sort(items, std::greater<>(), [](const Item& item) { return item.bytes.value_or(0); });
    return items;
}

}  // namespace Cleanup
