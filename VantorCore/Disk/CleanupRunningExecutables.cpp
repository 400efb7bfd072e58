/*
 * Returns the executable paths of the calling user's processes; those without a known path are
 * left out, and a program running twice appears twice.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "VantorCore/Readings/ProcessTable.hpp"

#include <unistd.h>

namespace Cleanup {

std::vector<std::string> runningExecutables(const ProcessTable::Source& processes) {
    const std::uint32_t own = ::getuid();
    std::vector<std::string> paths;
    for (const auto& [pid, process] : ProcessTable::read(2.0, processes))
        if (process.uid == own && !process.path.empty()) paths.push_back(process.path);
    return paths;
}

}  // namespace Cleanup
