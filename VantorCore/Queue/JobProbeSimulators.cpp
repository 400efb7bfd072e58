// Whether a job's process tree uses simulators, from the names and command lines of its
// processes.

#include "VantorCore/Queue/JobProbe.hpp"

#include "Platform/ProcFs.hpp"
#include "VantorCore/Simulators/SimulatorUse.hpp"
#include "VantorCore/Text/Joined.hpp"
#include "VantorCore/Text/Utf8.hpp"

namespace JobProbe {

namespace {

std::string lastComponent(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text name= may stand anywhere in the line; failing that, one identifier found by
// SimulatorUse::udids is enough.
bool namesADevice(const std::string& line) {
    return line.find("name=") != std::string::npos || !SimulatorUse::udids(line).empty();
}

}  // namespace

SimulatorUseOfTree simulatorUse(const std::vector<std::int32_t>& tree,
                                const std::function<std::map<std::string, std::string>()>& names) {
    return simulatorUse(tree, names, ProcFs::defaultRoot);
}

SimulatorUseOfTree simulatorUse(const std::vector<std::int32_t>& tree,
                                const std::function<std::map<std::string, std::string>()>& names, const fs::path& procRoot) {
    bool tool = false;
    // This pass reads process names only and stops at the first known tool, so a tree without one
    // costs no reading of command lines.
    for (std::int32_t pid : tree) {
        std::optional<ProcFs::Stat> stat = ProcFs::stat(procRoot, pid);
        if (stat && SimulatorUse::tools().count(lastComponent(stat->comm))) {
            tool = true;
            break;
        }
    }
    if (!tool) return {};

    std::vector<std::string> lines;
    for (std::int32_t pid : tree) {
        std::optional<std::vector<std::string>> words = ProcFs::commandLine(procRoot, pid);
        // A process can end between the two passes, and some have no command line at all; neither
        // adds a line.
        if (!words || words->empty()) continue;
        std::string line = Utf8::repaired(Text::joined(*words, " "));
        if (!line.empty()) lines.push_back(std::move(line));
    }
    SimulatorUseOfTree result{true, {}};
    for (const std::string& line : lines) {
        if (namesADevice(line)) {
            // One line that names a device is enough to look devices up, but the lookup gets all
            // lines, not just that one. The loop then stops, so names() runs at most once, and not
            // at all when no line names a device. An empty function stands for an empty map.
            result.devices = SimulatorUse::devices(lines, names ? names() : std::map<std::string, std::string>{});
            break;
        }
    }
    return result;
}

}  // namespace JobProbe
