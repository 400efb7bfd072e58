#pragma once
// The internet guard's runner environment on this machine: the links from the kernel's
// tables, each link probed through itself, the interface of the default route, the
// traffic counters of /proc/net/dev, a clock that keeps counting during sleep, the wall
// clock, and ranking carried to the privileged helper.

#include "VantorCore/NetGuard/NetGuardEnvironment.hpp"
#include "VantorCore/NetGuard/NetGuardHelperRanking.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace NetGuardMachine {

// A link's probe waits this long for each of its answers.
inline constexpr double checkTimeout = 2.0;

struct Options {
    std::vector<std::string> probeHosts;  // raced on port 443; empty: the latency probe's
    std::string portalHost;               // the check page's host (NetGuardProbe::Options); empty: no page
    std::filesystem::path procRoot = "/proc";
    std::filesystem::path sysRoot = "/sys";
};

// The seven operations; `rank` goes through `ranking`, which the environment keeps alive.
NetGuardEnvironment environment(const Options& options, std::shared_ptr<NetGuardHelperRanking> ranking);

}  // namespace NetGuardMachine
