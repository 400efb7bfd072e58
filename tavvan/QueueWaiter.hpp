#pragma once
// Taking a turn in the shared job queue for `wait` and `run`: the snapshot the turn is
// asked with, the nested-turn test and the waiting loop.

#include "Platform/Clock.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <functional>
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
// The same over live tickets the caller has read already.
bool holdsTurn(const std::vector<QueueTicket>& tickets);

// status.json when at most 30 seconds old, else a half-second measurement, written back.
VantorSnapshot snapshot();

// What a queue step may read: runner offers, simulator health and cap, simulator slots
// held outside the queue and the load of the jobs, each read when the step asks.
JobQueue::StepSources stepSources(const VantorSnapshot& snapshot);

// `seconds` after `now`, held within the dates the clock can carry.
Date deadlineAfter(Date now, double seconds);

// The pace of the waiting loop; tests make it fast.
struct Pacing {
    double pass = 5.0;               // seconds between queue steps
    double quietLines = 600.0;       // an unchanged waiting line is printed again after this
    double staleHealth = 120.0;      // a simulator health older than this is checked again
    std::function<Date()> now = Clock::now;
    std::function<void(double)> sleep;  // empty: the calling thread sleeps
};

// Steps ticket `id` every pass until its turn comes or `deadline` passes (none: no
// deadline), printing waiting lines on standard error. When the owner removed the
// ticket it prints why and ends the process with 75.
Turn waitTurn(const std::string& id, std::optional<double> lease, std::optional<Date> deadline,
              const Pacing& pacing = {});

// The waiting line for a step; `simulatorSince` is the outage's start (none: "now").
std::string waitingLine(const JobQueue::Step& step, bool simulatorWaiting, std::optional<Date> simulatorSince,
                        const std::optional<QueueTicket>& ticket);

}  // namespace QueueWaiter
