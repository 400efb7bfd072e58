#include "VantorCore/Disk/CleanupFinders.hpp"

namespace Cleanup {

std::optional<std::vector<std::string>> removeDynamic(const Item& item) {
    if (item.id == "homebrew-old") return removeHomebrewOld();
    if (item.id == "old-simulator-runtimes") return removeSimulatorRuntimes(item.paths);
    if (item.id == "simulator-images-installed" || item.id == "simulator-images-spare")
        return removeSimulatorImages(item.paths);
    if (item.id == "temp-files") return removeTemporaryFiles(item.paths);
    if (item.id == "old-app-versions") return removeOlderAppCopies(item.paths);
    return std::nullopt;
}

}  // namespace Cleanup
