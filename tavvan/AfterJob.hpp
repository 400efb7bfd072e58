#pragma once
// The end of a `run` job: shutting down the simulators it booted, and the final message
// and exit status chosen from why the tool stopped it.

#include "VantorCore/Queue/QueueRecord.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace QueueWaiter {

// Shuts down the devices the job booted (`before` the launch against now), unless
// another running job uses them or the owner booted them; one line per device on
// standard error, an action-log line for each that went down.
void shutDownBootedSimulators(const std::set<std::string>& before, const std::set<std::string>& named,
                              std::optional<std::int32_t> agent, const std::string& ticket);

struct Ending {
    std::string message;  // for standard error; empty when there is nothing to say
    int status = 0;
};

// The message and exit status of a job that ended with `status`, stopped for `reason`
// with `detail`, under a run-time limit of `limit` seconds.
Ending ending(int status, std::optional<QueueRecord::Result> reason, const std::string& detail, double limit);

}  // namespace QueueWaiter
