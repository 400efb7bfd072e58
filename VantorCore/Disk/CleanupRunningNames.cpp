// The names of the caller's running processes, as the cleanup's busy lists name programs.

#include "VantorCore/Disk/CleanupPreview.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"

#include <unistd.h>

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

std::set<std::string> runningNames(const ProcessTable::Source& processes) {
    return runningNames(ProcessTable::read(detailsDeadline, processes), ::getuid());
}

std::set<std::string> runningNames(const ProcessMap& table, std::uint32_t user) {
    std::set<std::string> names;
    for (const auto& [pid, reading] : table) {
        if (reading.kernelThread || reading.uid != user) continue;
        const std::string& command = reading.commandName.empty() ? reading.name : reading.commandName;
        add(names, command.substr(0, command.find(' ')));
        add(names, baseName(reading.path));
        add(names, baseName(reading.argumentZero));
    }
    return names;
}

}  // namespace Cleanup
