/*
 * Asks simctl for the devices it reports as unavailable and turns the data path of each into the
 * folder that holds it. The path is kept when that folder exists and passes isSafe. A missing
 * tool, a failed run or output that does not parse gives an empty list, which a caller cannot tell
 * from finding nothing.
 */
#include "VantorCore/Disk/CleanupFinders.hpp"

#include "Platform/ProgramPath.hpp"
#include "VantorCore/Disk/CleanupListing.hpp"
#include "VantorCore/Disk/Cleanup.hpp"
#include "VantorCore/Disk/CleanupToolRunner.hpp"
#include "VantorCore/Json/JsonValue.hpp"

namespace Cleanup {

std::string simulatorTool() { return ProgramPath::find("xcrun"); }

std::vector<std::string> unavailableSimulatorFolders() {
    const std::string xcrun = simulatorTool();
    if (xcrun.empty() || !isFolder(expandHome("~/Library/Developer/CoreSimulator/Devices"))) return {};
    std::string output;
    // runTool answers with an error text, so a value here means failure and nothing means exit
    // status 0.
    if (runTool(xcrun, {"simctl", "list", "devices", "unavailable", "-j"}, &output)) return {};
    std::vector<std::string> folders;
    try {
        const Json::Value document = Json::Value::parse(output, Json::Form::agent);
        const auto devices = document.member("devices");
        if (!devices || !devices->isObject()) return {};
        for (const auto& [runtime, list] : devices->members()) {
            // A runtime whose list is not an array throws away the folders gathered so far, while
            // a single odd device below is just skipped.
            if (!list.isArray()) return {};
            for (const Json::Value& device : list.elements()) {
                if (!device.isObject()) continue;
                const auto dataPath = textMember(device, "dataPath");
                if (!dataPath) continue;
                const std::string& text = *dataPath;
                const std::size_t slash = text.rfind('/');
                // Cutting at the last slash turns "/a/B/data" into "/a/B". A slash at position 0
                // would leave an empty folder name, so it is skipped.
                if (slash == std::string::npos || slash == 0) continue;
                const std::string folder = text.substr(0, slash);
                if (isFolder(folder) && isSafe(folder)) folders.push_back(folder);
            }
        }
    } catch (const Json::JsonError&) {
        return {};
    }
    return folders;
}

}  // namespace Cleanup
