#pragma once
// Taking a turn in the shared job queue for `wait` and `run`: the snapshot the turn is
// asked with, the nested-turn test and the waiting loop.

#include "Platform/Clock.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <optional>
#include <string>

namespace QueueWaiter {

// How a wait for the turn ended. When the owner removes the ticket the loop does not
// return: the process ends with 75.
struct Turn {
    enum class Kind { go, remote, timedOut };
    Kind kind = Kind::timedOut;
    std::string runner;  // remote only
    std::string name;
};

// True when TAVVAN_TURN names a live running ticket: the caller already holds a turn.
bool holdsTurn();

// status.json when at most 30 seconds old, else a half-second measurement, written back.
VantorSnapshot snapshot();

// What a queue step may read: runner offers, simulator health and cap, simulator slots
// held outside the queue and the load of the jobs, each read when the step asks.
JobQueue::StepSources stepSources(const VantorSnapshot& snapshot);

// Steps ticket `id` every 5 seconds until its turn comes or `deadline` passes, printing
// waiting lines on standard error.
Turn waitTurn(const std::string& id, std::optional<double> lease, Date deadline);

}  // namespace QueueWaiter
