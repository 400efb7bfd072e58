/*
 * Builds the preview's dynamic items by running the finders one after another and joining what
 * each finds to the texts of its catalogue row. The order of the calls is the order of the items.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "VantorCore/Disk/CleanupCatalogue.hpp"

#include "VantorCore/Disk/CleanupPreview.hpp"

#include <numeric>

namespace Cleanup {

std::vector<Item> dynamicItems(const std::set<std::string>& running, const std::vector<std::string>& inUse,
                               bool userFolders, Date now) {
    std::vector<Item> items;
    const auto add = [&](std::string_view id, const std::vector<std::string>& paths,
                         std::optional<std::int64_t> bytes = std::nullopt) {
        // A finder with no result leaves no item at all.
        if (paths.empty()) return;
        items.push_back(item(finderTarget(id), paths, running));
        // Replaces any size already on the item; without a finder's own figure it ends up unset.
        items.back().bytes = bytes;
    };
    add("temp-files", oldTemporaryFiles(now, inUse));
    add("old-logs", oldLogs(now));
    if (userFolders) add("partial-downloads", partialDownloads(now));
    if (const auto brew = homebrewDryRun()) add("homebrew-old", brew->paths, brew->bytes);
    add("device-support", oldDeviceSupport());
    const std::vector<Runtime> runtimes = oldSimulatorRuntimes(now);
    // This item's paths are runtime labels, not file paths; removeSimulatorRuntimes later gets the
    // same labels back.
    std::vector<std::string> labels;
    std::int64_t runtimeBytes = 0;
    for (const Runtime& runtime : runtimes) {
        labels.push_back(runtime.label);
        runtimeBytes += runtime.bytes;
    }
    add("old-simulator-runtimes", labels, runtimeBytes);
    add("old-app-versions", olderAppCopies(userFolders, inUse));
    add("old-tool-versions", oldToolVersions(inUse));
    for (Item& image : simulatorImageItems(running, now, simulatorImageRoot)) items.push_back(std::move(image));
    return items;
}

}  // namespace Cleanup
