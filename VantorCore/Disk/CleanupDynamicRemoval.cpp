/*
 * Picks the remover for an item by its id and brings the different results into one outcome type.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

namespace Cleanup {

std::optional<TreeRemover::Outcome> removeDynamic(const Item& item) {
    const auto failures = [](std::vector<std::string> texts) { return TreeRemover::Outcome{std::move(texts), {}}; };
    if (item.id == "homebrew-old") return failures(removeHomebrewOld());
    if (item.id == "old-simulator-runtimes") return failures(removeSimulatorRuntimes(item.paths));
    if (item.id == "simulator-images-installed" || item.id == "simulator-images-spare")
        return failures(removeSimulatorImages(item.paths));
    if (item.id == "temp-files") return removeTemporaryFiles(item.paths);
    if (item.id == "old-app-versions") return failures(removeOlderAppCopies(item.paths));
    // No value means the id has no remover of its own, as with "old-logs"; that differs from an
    // outcome without errors.
    return std::nullopt;
}

}  // namespace Cleanup
