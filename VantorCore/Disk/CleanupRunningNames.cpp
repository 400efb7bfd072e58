// The names of running processes, as the cleanup's busy lists name programs.

#include "VantorCore/Disk/CleanupPreview.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"

namespace Cleanup {

namespace {

// How long the process table's slow details (executable, arguments) may take.
constexpr double detailsDeadline = 2.0;

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void add(std::set<std::string>& names, std::string name) {
    if (!name.empty()) names.insert(std::move(name));
}

}  // namespace

std::set<std::string> runningNames() {
    std::set<std::string> names;
    for (const auto& [pid, reading] : ProcessTable::read(detailsDeadline)) {
        if (reading.kernelThread) continue;
        const std::string& command = reading.commandName.empty() ? reading.name : reading.commandName;
        add(names, command.substr(0, command.find(' ')));
        add(names, baseName(reading.path));
        add(names, baseName(reading.argumentZero));
    }
    return names;
}

}  // namespace Cleanup
