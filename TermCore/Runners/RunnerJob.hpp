#pragma once
// One job to run on a lending machine, what its run gives back, and the progress the
// sending side reports while the job is away.

#include "RemoteCore/Wire/RunnerRecords.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RunnerRequest {
    std::string id;  // the id of every message of the job
    std::string label;
    std::string command;
    std::int64_t limitSeconds = 0;
    std::vector<std::string> artifacts;  // paths the job may send back
    std::string repoKey;

    bool operator==(const RunnerRequest&) const = default;
};

struct RunnerJobResult {
    RunnerOutcome outcome = RunnerOutcome::lost;
    std::optional<std::int32_t> status;
    std::optional<std::string> reason;
    bool started = false;  // the lending machine had started the command
    std::int64_t outBytes = 0;
    std::int64_t errBytes = 0;
    std::vector<std::string> changed;
    std::vector<std::string> artifacts;
    std::vector<std::string> skipped;  // "PATH: why" for each file not taken back
    std::vector<std::string> sent;     // paths sent to the lending machine
    std::int64_t pauses = 0;
    double pausedSeconds = 0;
    std::optional<std::int64_t> memoryCeilingMB;

    bool operator==(const RunnerJobResult&) const = default;

    // A result this side makes itself.
    static RunnerJobResult made(RunnerOutcome outcome, std::optional<std::string> reason, bool started = false) {
        RunnerJobResult r;
        r.outcome = outcome;
        r.reason = std::move(reason);
        r.started = started;
        return r;
    }
};

// Where a run reports: the job's output as it comes, its remote state, and its pauses
// (the reason while paused, and the paused seconds so far). Called on the client's queue,
// apart from the first `state` (sending), which comes on the run's thread; none may wait
// for the client.
struct RunnerJobHandlers {
    std::function<void(std::string_view)> out;
    std::function<void(std::string_view)> err;
    std::function<void(RemoteState)> state;
    std::function<void(const std::optional<std::string>&, double)> pace;
};
