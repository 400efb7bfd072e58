/*
 * Works out which live simulator devices a list of tasks uses and gathers the processes of those
 * devices. Live devices are first found from the arguments of their launchd_sim samples; known
 * ones are accepted at once, and the others are matched against each task's arguments by udid or
 * name. The process tree is then walked down from each accepted device's launchd_sim. The name
 * table, which can be read from disk beforehand, serves both the matching and the labels in the
 * result.
 */
#include "VantorCore/Guard/SimulatorDevices.hpp"

#include "Platform/PropertyList.hpp"
#include "VantorCore/Guard/ProcessTables.hpp"
#include "VantorCore/Simulators/SimulatorUse.hpp"
#include "VantorCore/Text/Pattern.hpp"

#include <algorithm>
#include <unordered_set>

namespace SimulatorDevices {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view devicesMark = "/Devices/";
constexpr std::size_t udidLength = 36;
// What may follow a device name in a destination specifier.
constexpr std::string_view nameEnd = R"re(($|,|"|'| -))re";

// A live device that tasks may name, with the pattern of its destination form made on
// first use.
struct Candidate {
    std::string udid;
    // Points into the caller's name table, so a candidate must not outlive it.
    const std::string* name = nullptr;  // the table's name when it is unique, else none
    std::optional<Text::Pattern> specifier;
    bool tried = false;

    bool named(const std::string& arguments) {
        if (!name) return false;
        if (!tried) {
            // Set before the attempt, so that a pattern that failed to build is not built again
            // for every task.
            tried = true;
            try {
                // The ending keeps a name from matching inside a longer one: "iPhone 15" is not
                // found in "name=iPhone 15 Pro", where " P" follows it.
                specifier.emplace("name=" + Text::Pattern::literal(*name) + std::string(nameEnd));
            } catch (const Text::PatternError&) {
                // Only the quoted form can then name the device.
            }
        }
        if (specifier && specifier->foundIn(arguments)) return true;
        return arguments.find('"' + *name + '"') != std::string::npos;
    }
};

}  // namespace

fs::path devicesFolder(const fs::path& home) { return home / "Library/Developer/CoreSimulator/Devices"; }

Names simulatorNames(const fs::path& folder) {
    Names table;
    std::error_code error;
    const fs::path resolved = fs::canonical(folder, error);
    if (error) return table;
    fs::directory_iterator entries(resolved, error);
    if (error) return table;
    for (const fs::directory_entry& entry : entries) {
        std::optional<std::map<std::string, std::string>> list = PropertyList::texts(entry.path() / "device.plist");
        if (!list) continue;
        // The folder's name is the key because it is later compared with udids taken from process
        // arguments.
        if (auto name = list->find("name"); name != list->end()) table[entry.path().filename().string()] = name->second;
    }
    return table;
}

std::optional<std::string> simulatorUDID(const ProcessSample& sample) {
    if (sample.name != "launchd_sim") return std::nullopt;
    const std::size_t mark = sample.arguments.find(devicesMark);
    if (mark == std::string::npos) return std::nullopt;
    const std::size_t from = mark + devicesMark.size();
    // The mark was found, so `from` is at most the size and the subtraction cannot wrap.
    if (sample.arguments.size() - from < udidLength) return std::nullopt;
    std::string udid = sample.arguments.substr(from, udidLength);
    if (std::count(udid.begin(), udid.end(), '-') != 4) return std::nullopt;
    return udid;
}

InUse simulatorDevices(std::span<const ProcessSample> readings, std::span<const ProcessSample> tasks,
                       const std::set<std::string>& known, const Names& names) {
    std::map<std::string, std::int32_t> live;
    for (const ProcessSample& s : readings) {
        // When two samples serve the same udid, the later one's pid is kept.
        if (std::optional<std::string> udid = simulatorUDID(s)) live[*udid] = s.pid;
    }
    InUse use;
    for (const std::string& udid : known) {
        if (live.count(udid)) use.devices.insert(udid);
    }

    const std::set<std::string> unique = SimulatorUse::unique(names);
    std::vector<Candidate> open;
    for (const auto& [udid, pid] : live) {
        if (use.devices.count(udid)) continue;
        auto entry = names.find(udid);
        // A device the table does not name is found by its udid only.
        const std::string* name = entry != names.end() && unique.count(entry->second) ? &entry->second : nullptr;
        open.push_back(Candidate{udid, name, std::nullopt, false});
    }
    for (const ProcessSample& task : tasks) {
        if (open.empty()) break;
        if (task.arguments.empty()) continue;
        // A device leaves the list at its first match, so later tasks are searched only for those
        // still open.
        std::erase_if(open, [&](Candidate& device) {
            if (task.arguments.find(device.udid) != std::string::npos || device.named(task.arguments)) {
                use.devices.insert(device.udid);
                return true;
            }
            return false;
        });
    }

    // Built from the same readings that are indexed below, since the children come back as
    // positions in that list.
    const GuardTables::ChildrenTable children(readings);
    const GuardTables::PidTable table = GuardTables::pidTable(readings);
    // Shared by all devices, so a process reached from two of them is listed once.
    std::unordered_set<std::int32_t> walked;
    std::vector<const ProcessSample*> stack;
    for (const std::string& udid : use.devices) {
        // Every udid in use was taken from `live` or checked against it, so at() finds it.
        auto server = table.find(live.at(udid));
        if (server == table.end()) continue;
        auto entry = names.find(udid);
        use.names[server->first] = entry != names.end() ? entry->second : "Simulator";
        stack.assign(1, server->second);
        while (!stack.empty()) {
            const ProcessSample* s = stack.back();
            stack.pop_back();
            // A loop in the parent pids must not walk forever.
            if (!walked.insert(s->pid).second) continue;
            use.processes.push_back(*s);
            for (std::uint32_t child : children.children(s->pid)) stack.push_back(&readings[child]);
        }
    }
    return use;
}

}  // namespace SimulatorDevices
