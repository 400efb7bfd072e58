#pragma once
// The live processes whose environment holds one entry a test gave its commands, wherever
// they went since (a new session, another parent), with their command lines (words joined
// by spaces, a space after the last). A process that cleared its environment is not found.

#include "Platform/Files.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/ProcessSignals.hpp"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <sys/types.h>

// A "NAME=value" entry no other test run carries.
inline std::string freshMark(const std::string& name) { return name + "=" + std::to_string(std::random_device{}()); }

inline std::map<pid_t, std::string> markedProcesses(const std::string& mark) {
    std::map<pid_t, std::string> found;
    for (std::int32_t pid : ProcFs::pids("/proc")) {
        const std::string folder = "/proc/" + std::to_string(pid);
        const std::string nul(1, '\0');
        const std::string block = nul + Files::read(folder + "/environ").value_or("") + nul;
        if (block.find(nul + mark + nul) == std::string::npos) continue;
        std::string line = Files::read(folder + "/cmdline").value_or("");
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (ProcessSignals::startTicks(pid)) found[pid] = line;
    }
    return found;
}
