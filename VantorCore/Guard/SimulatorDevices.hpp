#pragma once
// The simulator devices that AI work uses. A booted device runs outside the tree of the
// agent that uses it, under its own launchd_sim process; these operations tell which
// device such a process serves, which live devices a list of processes addresses, and
// the devices' names from their folders.

#include "VantorCore/Readings/ProcessSample.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace SimulatorDevices {

// Device udid to device name.
using Names = std::map<std::string, std::string>;

// What a list of processes uses.
struct InUse {
    std::set<std::string> devices;                 // udids
    std::vector<ProcessSample> processes;          // every process of those devices, launchd_sim included
    std::map<std::int32_t, std::string> names;     // launchd_sim pid to the device's name

    bool operator==(const InUse&) const = default;
};

// The user's devices folder: the home folder plus "/Library/Developer/CoreSimulator/Devices".
// It does not exist on Linux, where the table read from it stays empty.
std::filesystem::path devicesFolder(const std::filesystem::path& home);

// The name under "name" in each "<entry>/device.plist" of the folder (symbolic links in
// its path resolved), keyed by the entry's name. An entry without a readable XML
// device.plist or without a text "name" is skipped; a folder that cannot be listed gives
// an empty table. Reads files on the caller's thread.
Names simulatorNames(const std::filesystem::path& folder);

// The device a launchd_sim process serves: the 36 characters after the first "/Devices/"
// of its arguments when exactly four of them are hyphens.
std::optional<std::string> simulatorUDID(const ProcessSample& sample);

// The live devices (served by a launchd_sim among `readings`) that `tasks` use: the
// still-live members of `known`, and every live device whose udid is in a task's
// arguments or whose unique name a task names as "name=<name>" (followed by the end, a
// comma, a quote or " -") or between double quotes. With them every process under their
// launchd_sim processes, and those processes' device names ("Simulator" when unnamed).
InUse simulatorDevices(std::span<const ProcessSample> readings, std::span<const ProcessSample> tasks,
                       const std::set<std::string>& known, const Names& names);

// The names the guard's step uses for the same operations.
inline std::optional<std::string> deviceUDID(const ProcessSample& sample) { return simulatorUDID(sample); }
inline InUse simulatorsInUse(std::span<const ProcessSample> readings, std::span<const ProcessSample> scope,
                             const std::set<std::string>& known, const Names& deviceNames) {
    return simulatorDevices(readings, scope, known, deviceNames);
}

}  // namespace SimulatorDevices
