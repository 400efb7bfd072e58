#pragma once
// Process samples and dates for the simulator ledger and keeper tests.

#include "Platform/Clock.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ledgertest {

inline const std::string udidA = "0A1B2C3D-4E5F-6789-ABCD-EF0123456789";
inline const std::string udidB = "11111111-2222-3333-4444-555555555555";

inline Date at(double seconds) { return Clock::fromSecondsSince1970(1'800'000'000.0 + seconds); }

// The launchd_sim process of a booted device.
inline ProcessSample launchdSim(std::int32_t pid, const std::string& udid, std::uint64_t bytes = 0) {
    ProcessSample s;
    s.pid = pid;
    s.ppid = 1;
    s.name = "launchd_sim";
    s.arguments = "/Library/Developer/CoreSimulator/Devices/" + udid + "/data/var/run/launchd_bootstrap.plist";
    s.memoryBytes = bytes;
    return s;
}

// A process with a command line; an AI task of `agent` when one is given.
inline ProcessSample command(std::int32_t pid, std::int32_t ppid, const std::string& arguments,
                             std::optional<std::int32_t> agent = std::nullopt) {
    ProcessSample s;
    s.pid = pid;
    s.ppid = ppid;
    s.name = "xcrun";
    s.arguments = arguments;
    if (agent) {
        s.category = ProcessCategory::aiTask;
        s.agentPid = agent;
    }
    return s;
}

}  // namespace ledgertest
