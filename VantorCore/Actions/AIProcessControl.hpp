#pragma once
// Stopping processes on request. An AI agent may stop the processes AI agents started,
// and only those of its own session or of a session that has ended; the owner may stop
// any AI task. Everything else (AI tools themselves, MCP servers and this tool's own
// process chain, the owner's apps, system processes, other users' processes) is refused
// with a sentence that says why.

#include "VantorCore/Actions/StopResult.hpp"
#include "VantorCore/Config/Classifier.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace AIProcessControl {

namespace fs = std::filesystem;

// What a request comes to before anything is signalled: either its answer (an unknown
// pid or a refusal), or the pids to signal in order, descendants before their ancestors
// and the requested pid last.
struct StopPlan {
    std::optional<StopResult> answer;
    std::vector<std::int32_t> targets;
};

// The asking agent when an agent asks but its session is not known: no session has this
// pid, so it may stop orphaned AI tasks only.
inline constexpr std::int32_t unknownAgent = 0;

// Decides a request over the table the classifier was built with; `lineage` is the
// sampler's table of remembered agents. `byAgent` is the session pid of the agent that
// asks, absent when the owner asks.
StopPlan plan(std::int32_t pid, bool includeChildren, std::optional<std::int32_t> byAgent,
              const Classifier& classifier, const VantorStore::Lineage& lineage);

// The second half of a stop: signals `targets` in order, each only while it is still
// the process `readings` saw (a target missing from it, gone or replaced since counts as
// not signalled), waits, and logs each signalled pid to `logFile`.
StopResult carryOut(const std::vector<std::int32_t>& targets, const ProcessMap& readings, bool force,
                    const std::string& reason, std::optional<std::int32_t> byAgent, const fs::path& logFile);

// Reads the process table, decides, sends SIGTERM (SIGKILL with `force`) through a pidfd
// to each target that is still the process the table saw, waits up to 3 seconds (1 with
// `force`) for them to end, logs one "stop_ai_process" action per signalled pid and
// answers. Blocks the caller; throws nothing.
StopResult stop(std::int32_t pid, bool force, bool includeChildren, const std::string& reason,
                std::optional<std::int32_t> byAgent, const VantorConfig& config);
// The same with lineage.json, guest-jobs.json, hung-v2.json and actions.jsonl taken from
// `storeDirectory` instead of the data directory.
StopResult stop(std::int32_t pid, bool force, bool includeChildren, const std::string& reason,
                std::optional<std::int32_t> byAgent, const VantorConfig& config, const fs::path& storeDirectory);

}  // namespace AIProcessControl
