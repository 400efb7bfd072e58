/*
 * Turns a list of ids into removals: run makes a new preview, keeps the wanted items and hands
 * each one that is neither busy nor refused to removeItem. That function joins the dynamic
 * targets' own removal, the removal path by path and the simulator tool into one outcome. The
 * result gathers cleaned ids, reasons for skipping, errors, mount points left alone and the gain
 * in free space.
 */
#include "VantorCore/Disk/CleanupRun.hpp"

#include "Platform/ProgramPath.hpp"
#include "Platform/Trash.hpp"
#include "Platform/TreeRemover.hpp"
#include "VantorCore/Disk/CleanupFinders.hpp"
#include "VantorCore/Disk/CleanupPreview.hpp"
#include "VantorCore/Disk/CleanupToolRunner.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/RequestFolders.hpp"
#include "VantorCore/Text/SizeText.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>
#include <sys/statvfs.h>

namespace Cleanup {

namespace {

// Limits the error texts an item adds to the result; the log line still gives the full count.
constexpr std::size_t errorsPerItem = 5;

// Their removal is done entirely by the dynamic targets' own removal.
const std::set<std::string, std::less<>> removedWhole{
    "homebrew-old", "old-simulator-runtimes", "temp-files", "old-app-versions", "simulator-images-installed",
    "simulator-images-spare",
};

std::string adminRefusal(const Item& item) {
    return "needs the administrator password on the Mac (Clean up window); or in a terminal: " + item.command.value_or("");
}

std::string loggedSize(const std::optional<std::int64_t>& bytes) { return bytes ? Text::sizeText(*bytes) : "? GB"; }

// The text reads like "size · trash · 3 path(s) · 2 error(s) · detail"; the error part appears
// only above zero and the detail only when given.
void logCleaned(const Item& item, std::size_t errorCount, const std::string& actor, const std::string& detail) {
    std::string text = loggedSize(item.bytes) + " · " + std::string(rawValue(item.removal)) + " · " +
                       std::to_string(item.paths.size()) + " path(s)";
    if (errorCount > 0) text += " · " + std::to_string(errorCount) + " error(s)";
    if (!detail.empty()) text += " · " + detail;
    VantorStore::log({Clock::now(), actor, "cleanup", 0, item.title, text});
}

// The dynamic removal goes first, and an item it does not handle starts with an empty outcome. Ids
// in removedWhole stop there, so their paths are not removed a second time.
TreeRemover::Outcome removeItem(const Item& item) {
    TreeRemover::Outcome left = removeDynamic(item).value_or(TreeRemover::Outcome{});
    if (!removedWhole.contains(item.id)) {
        for (const std::string& path : item.paths) left.add(removePath(path, item.removal));
    }
    if (item.removal == Removal::command && item.id == "unavailable-simulators") {
        // Without xcrun on this system there is nothing to delete them with.
        const std::string xcrun = ProgramPath::find("xcrun");
        if (!xcrun.empty()) {
            // The tool deletes every unavailable simulator by itself and is given none of the
            // item's paths, for which removePath does nothing under the command kind.
            if (auto failed = runTool(xcrun, {"simctl", "delete", "unavailable"})) left.failures.push_back(*failed);
        }
    }
    return left;
}

}  // namespace

TreeRemover::Outcome removePath(const std::string& path, Removal removal) {
    const std::string root = home();
    if (!isSafe(path, root)) return {{path + ": refused (outside home or a link)"}, {}};
    // Relies on the check above: the path must begin with the root and a slash. Root "/home/me"
    // and path "/home/me/.cache/x" give ".cache/x".
    const std::string relative = path.substr(root.size() + 1);
    switch (removal) {
    case Removal::contents: return TreeRemover::removeContents(root, relative);
    case Removal::delete_: return TreeRemover::removeTree(root, relative);
    case Removal::trash:
        try {
            Trash::moveToTrash(root, relative, Trash::Place::current(), std::time(nullptr));
            return {};
        } catch (const Trash::TrashError& e) {
            return {{e.what()}, {}};
        }
    // These kinds are not carried out by removing files, so an accepted path yields an empty
    // outcome here.
    case Removal::command:
    case Removal::admin: return {};
    }
    return {};
}

std::int64_t freeBytes() {
    struct statvfs fs {};
    if (::statvfs(home().c_str(), &fs) != 0) return 0;
    // Both factors are widened before multiplying: 2000000 blocks of 4096 bytes make 8192000000,
    // more than 32 bits hold.
    return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

Result run(const std::vector<std::string>& ids, const std::string& actor, const std::string& detail,
           const VantorConfig& config, bool logActions, bool allowAdmin, const ProcessTable::Source& processes) {
    // The set drops repeated ids and makes the lookups below cheap.
    const std::set<std::string> wanted(ids.begin(), ids.end());
    std::vector<Item> kept = preview(config, runMeasureTimeout, VantorStore::scanUserFolders(), processes);
    std::erase_if(kept, [&](const Item& item) { return !wanted.contains(item.id); });

    Result result;
    // An id that is unknown and one whose item fell below the preview's size floor get the same
    // answer.
    for (const std::string& id : wanted)
        if (std::ranges::none_of(kept, [&](const Item& item) { return item.id == id; })) result.skipped[id] = "nothing to clean";

    const std::int64_t before = freeBytes();
    for (const Item& item : kept) {
        // Checked before the administrator rule, so an item held back by both reports the running
        // program.
        if (item.skipped) {
            result.skipped[item.id] = *item.skipped;
            continue;
        }
        if (item.removal == Removal::admin && !allowAdmin) {
            result.skipped[item.id] = adminRefusal(item);
            continue;
        }
        const TreeRemover::Outcome left = removeItem(item);
        const std::vector<std::string>& errors = left.failures;
        // An item counts as cleaned once its removal was tried, even if some paths failed; the
        // errors tell what stayed.
        result.cleaned.push_back(item.id);
        // The smaller number keeps the end iterator in range: 8 errors add 5 texts, 2 errors add
        // 2.
        result.errors.insert(result.errors.end(), errors.begin(),
                             errors.begin() + static_cast<std::ptrdiff_t>(std::min(errors.size(), errorsPerItem)));
        result.leftAlone.insert(result.leftAlone.end(), left.mountPoints.begin(), left.mountPoints.end());
        if (logActions) logCleaned(item, errors.size(), actor, detail);
    }
    // Measured on the volume and not summed from the items. Other programs may write meanwhile, so
    // a negative difference becomes 0.
    result.freedBytes = std::max<std::int64_t>(0, freeBytes() - before);
    return result;
}

}  // namespace Cleanup
