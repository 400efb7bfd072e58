#pragma once
// The tool server's place in the shared job queue. An agent without a shell asks for its
// turn in separate short calls; the keeper holds one place between those calls, steps it
// in the background while nobody asks, turns a turn that came meanwhile into an answer at
// the next call, and gives the place up when the agent stops asking or has moved its
// heavy work to `run`.

#include "Platform/Clock.hpp"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace JobQueue {
struct Step;
}
struct VantorSnapshot;

class QueueKeeper {
public:
    // Lease asked for by a call's steps and extensions: the 15 minutes the answers name.
    static constexpr double callLease = 900.0;
    // Lease asked for by the keeper thread's steps.
    static constexpr double keeperLease = 300.0;
    // Pause between queue steps inside one call.
    static constexpr double stepPause = 2.0;
    // Pause between rounds of the keeper thread.
    static constexpr double roundPause = 5.0;
    // The place is given up after more than this many seconds without a call.
    static constexpr double forgotten = 900.0;

    // Where the keeper takes the time, its pauses and its agent from; tests replace them.
    struct Seams {
        std::function<Date()> now = Clock::now;
        // A call's pause between steps; empty: the calling thread sleeps.
        std::function<void(double seconds)> pause;
        // The keeper thread's pause between rounds; it must return soon once `stop` is
        // requested. Empty: a wait that the stop request ends early.
        std::function<void(double seconds, std::stop_token stop)> roundPause;
        // The AI agent above this process; empty: the one the session finds.
        std::function<std::optional<std::int32_t>()> agent;
    };

    QueueKeeper();
    explicit QueueKeeper(Seams seams);
    // Stops the keeper thread and waits for it. The place itself stays in the queue,
    // which drops it once this process has ended.
    ~QueueKeeper();
    QueueKeeper(const QueueKeeper&) = delete;
    QueueKeeper& operator=(const QueueKeeper&) = delete;

    // Waits up to `timeout` seconds for the turn of job `label` and answers the agent.
    std::string waitForCapacity(const std::string& label, double timeout);

    // A keeper thread is running.
    bool keeping() const;

private:
    // Takes the place of a call: a turn granted meanwhile (none returned) or the id of
    // the ticket to wait for.
    std::optional<std::string> takePlace(const std::string& label, Date now);
    // The place the keeper already waits with, when the queue can give no agent's place
    // back and that ticket still waits.
    std::optional<std::string> ownWaitingPlace(std::optional<std::int32_t> agent, Date now) const;
    std::string waitingAnswer(const JobQueue::Step& step, const std::string& id);
    void startKeeping();

    // The keeper thread: rounds until the place is gone or a stop is requested.
    void keep(std::stop_token stop);
    // One round; false when the thread is to end.
    bool keepRound();
    // The waiting place to give up now, when the agent stopped asking or started a
    // command job of its own since it last asked.
    std::optional<std::string> placeToGiveUp(std::optional<std::int32_t> agent);
    void giveUp(const std::string& id, Date now);
    void stepWaitingPlace(const VantorSnapshot& snapshot);

    // Clears `waiting` and `granted` where they hold ticket `id`.
    void forget(const std::string& id);
    std::optional<std::int32_t> agent() const;
    void pause(double seconds) const;

    mutable std::mutex lock_;  // guards waiting_, granted_, keeping_ and asked_
    std::mutex stepLock_;      // orders taking a place against the keeper thread's work on it
    std::optional<std::string> waiting_;
    std::optional<std::string> granted_;
    bool keeping_ = false;
    Date asked_;

    Seams seams_;
    std::mutex threadLock_;  // guards thread_
    std::jthread thread_;
};
