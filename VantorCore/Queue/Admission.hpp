#pragma once
// Admission: which waiting ticket may start here now, which go to a paired machine, and
// why the first in line is held back; the step in which a holder asks for its turn.

#include "Platform/Clock.hpp"
#include "VantorCore/Queue/JobLoad.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Queue/RunnerOffer.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Admission {
    // A ticket to send to a paired machine.
    struct Remote {
        std::string id;
        std::string runner;
        bool operator==(const Remote&) const = default;
    };
    // The ticket held back, with why (a WaitReason value) and the count that goes with it.
    struct Blocked {
        std::string id;
        std::string reason;
        std::optional<std::int64_t> count;
        bool operator==(const Blocked&) const = default;
    };

    std::vector<std::string> local;  // tickets that may run here now
    std::vector<Remote> remote;
    std::optional<Blocked> blocked;

    bool operator==(const Admission&) const = default;
};

struct Capacity {
    double cores = 0;        // free cores
    double memoryBytes = 0;  // free memory in bytes

    bool operator==(const Capacity&) const = default;

    // The capacity of an assessment's free cores and free memory; absent when either is.
    static std::optional<Capacity> of(std::optional<double> freeCores, std::optional<double> freeMemoryBytes) {
        if (!freeCores || !freeMemoryBytes) return std::nullopt;
        return Capacity{*freeCores, *freeMemoryBytes};
    }
};

struct Assessment;

namespace JobQueue {

// Cores reserved for each recently started job, and for the job to start.
inline constexpr double coresPerJob = 2.0;
// Memory reserved for a recently started job, and for the job to start.
inline constexpr double memoryPerJob = 2'684'354'560.0;
inline constexpr double memoryPerSimulatorJob = 4'294'967'296.0;

// The answer of one step to the holder of a ticket.
struct Step {
    enum class Kind {
        wait,       // its place among the waiting tickets, their number, the running ones
        goRemote,   // run it on the paired machine `runner` (`name`)
        go,         // run it here
        cancelled,  // the ticket is gone: the owner removed it or its holder let it go
    };
    Kind kind = Kind::cancelled;
    std::int64_t position = 0;
    std::int64_t of = 0;
    std::int64_t running = 0;
    std::string runner;
    std::string name;

    bool operator==(const Step&) const = default;

    static Step go() { return Step{Kind::go, 0, 0, 0, {}, {}}; }
    static Step cancelled() { return Step{Kind::cancelled, 0, 0, 0, {}, {}}; }
    static Step wait(std::int64_t position, std::int64_t of, std::int64_t running) {
        return Step{Kind::wait, position, of, running, {}, {}};
    }
    static Step goRemote(std::string runner, std::string name) {
        return Step{Kind::goRemote, 0, 0, 0, std::move(runner), std::move(name)};
    }
};

// What a step may read besides the queue, each called at most once and only when
// needed, while the queue lock is held (so none may change the queue files). An empty
// function finds nothing.
struct StepSources {
    std::function<std::vector<RunnerOffer>()> runners;
    std::function<std::optional<SimHealth>()> simulators;
    std::function<std::int64_t()> simulatorCap;
    // The simulator slots that AI agents hold outside the queue, for the agent of the
    // head of the line (absent when the head has none) at the step's instant.
    std::function<std::int64_t(std::optional<std::int32_t> agent)> outsideSimulators;
    std::function<std::optional<JobLoad>()> load;
};

// The full admission pass over the whole ticket list. Pure.
Admission admit(const std::vector<QueueTicket>& tickets, std::int64_t slots, bool hardLimit, Date now,
                const std::vector<RunnerOffer>& runners, bool simulatorsDown, std::int64_t simulatorCap,
                bool ignoreSpacing, std::int64_t outsideSimulators, const std::optional<Capacity>& capacity,
                std::string_view loadReason);

// The pass with no runner offers, no simulator outage or cap, spacing observed, no
// simulators outside the queue, no capacity and the reason "load": the ids that may
// run here.
std::vector<std::string> admit(const std::vector<QueueTicket>& tickets, std::int64_t slots, bool hardLimit, Date now);

// Removes the gone tickets from the list and appends a history record for each: `done`
// for a running ticket, `gaveUp` for a waiting one.
void sweep(std::vector<QueueTicket>& tickets, Date now);

// One step of the holder of ticket `id`: sweeps, refreshes the ticket, runs admission
// and starts the ticket here, sends it to a paired machine or leaves it waiting with its
// reason. One locked change of the queue.
Step step(const std::string& id, const Assessment& assessment, std::optional<double> lease, Date now,
          const StepSources& sources);

// The running ticket `id` holds back others: without it, a ticket of the line would be
// let through at once.
bool blocks(const std::string& id, const std::vector<QueueTicket>& tickets, std::int64_t slots, bool hardLimit,
            Date now, bool simulatorsDown, std::int64_t simulatorCap, std::int64_t outsideSimulators);

// A waiting simulator ticket while the simulator service is believed down.
bool waitsForSimulators(const QueueTicket& ticket, const std::optional<SimHealth>& health, Date now);

}  // namespace JobQueue
