#include "VantorCore/Disk/CleanupFinders.hpp"

namespace Cleanup {

std::optional<std::vector<std::string>> removeDynamic(const Item& item) {
    if (item.id == "homebrew-old") return removeHomebrewOld();
    if (item.id == "old-simulator-runtimes") return removeSimulatorRuntimes(item.paths);
    if (item.id == "simulator-images-installed" || item.id == "simulator-images-spare")
        return removeSimulatorImages(item.paths);
    if (item.id == "temp-files") return removeTemporaryFiles(item.paths);
    if (item.id == "old-app-versions") {
        // Older application copies are not offered yet; a path handed in from outside is
        // never moved anywhere.
        std::vector<std::string> refused;
        for (const std::string& path : item.paths) refused.push_back(path + ": refused");
        return refused;
    }
    return std::nullopt;
}

}  // namespace Cleanup
