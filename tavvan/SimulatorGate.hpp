#pragma once
// The simulator gate: an agent's calls of the simulator tools take a turn in the shared
// job queue before they start work (a build, or an attach or launch on a device), keep
// that turn alive while the session goes on, and give it back when the session
// detaches. The turn is an ordinary ticket, handed to the agent's process so that it
// outlives the hook process that took it.

#include "Platform/Clock.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Hook {
struct ToolInput;
}

namespace SimulatorGate {

// The tool names of the simulator tools begin with this.
inline constexpr std::string_view toolPrefix = "mcp__Claude_Code_iOS_Simulator__";
// A turn lasts this many seconds; every later call of the session renews it.
inline constexpr double lease = 900.0;

bool isSimulatorTool(std::string_view tool);

// How long the gate waits for a turn and how; tests shorten and replace these.
struct Pacing {
    double turnWait = 60.0;  // seconds from joining until the gate stops waiting
    double step = 3.0;       // seconds between queue steps
    std::function<Date()> now = Clock::now;
    // Empty: the calling thread sleeps.
    std::function<void(double seconds)> sleep;
    // The agent the session runs under; empty: the one found above this process.
    std::function<std::optional<std::int32_t>()> agent;
    // The load to step with; empty: status.json when at most 30 s old, else a
    // half-second measurement written back.
    std::function<VantorSnapshot()> snapshot;
};

// The gate's answer to one call of a simulator tool: a refusal or a warning line, or
// none when the call goes ahead without comment. Never throws for a queue, ledger or
// settings failure: the call then goes ahead.
std::optional<std::string> answer(std::string_view tool, const Hook::ToolInput& input, const Pacing& pacing = {});

// The refusal while the owner's limit of `limit` simulator jobs is taken.
std::string limitReached(int limit);
// The refusal after waiting in vain while the limit stayed taken.
std::string limitStayed();
// The warning when the call goes ahead without a turn; `reason` is a wait reason.
std::string noTurn(const std::optional<std::string>& reason);

}  // namespace SimulatorGate
