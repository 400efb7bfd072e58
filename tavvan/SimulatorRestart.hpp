#pragma once
// The owner's restart of the simulator service, with the restart's seams given by the
// caller.

#include "VantorCore/Simulators/SimService.hpp"

#include <cstdint>
#include <optional>

namespace tavvan {

// Refused when `agent` is set (the tool runs under an AI agent); otherwise says who uses
// the service, restarts it with `settings` and says how it came back. Returns the exit
// status: 0, 69 when the service still does not answer, 1 when refused.
int restartSimulatorService(std::optional<std::int32_t> agent, const SimService::RestartSettings& settings);

}  // namespace tavvan
