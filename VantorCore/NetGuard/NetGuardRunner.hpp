#pragma once
// The working half of the internet guard. Every second it reads the network links,
// probes the ones its engine says are due (in parallel, off its own queue), feeds the
// results to the engine, has the system prefer the chosen link by ranking the interfaces
// of the links listed before it last, counts the traffic of metered links, keeps the
// history of switches and publishes its status. Its state lives in the netguard files of
// the data directory it is given; commands of other processes reach it through the
// mailbox file there. One runner per process.

#include "Platform/WorkQueue.hpp"
#include "VantorCore/NetGuard/NetGuardConfig.hpp"
#include "VantorCore/NetGuard/NetGuardEnvironment.hpp"
#include "VantorCore/NetGuard/NetGuardStatus.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class NetGuardRunner {
public:
    // The most history entries kept.
    static constexpr std::size_t historyKeep = 200;

    // Loads the files of `directory` (an undecodable one is renamed aside and its
    // default used) and starts no timer. `probes` runs each link's probe; by default each
    // runs on a thread of its own, so that all due links are probed at once.
    NetGuardRunner(NetGuardEnvironment environment, std::filesystem::path directory, WorkQueue probes = {});
    // Stops the runner. A probe still running ends on its own; its result is dropped.
    ~NetGuardRunner();
    NetGuardRunner(const NetGuardRunner&) = delete;
    NetGuardRunner& operator=(const NetGuardRunner&) = delete;

    // Told every published status and every recorded event, on the runner's queue. Set
    // them before start().
    void onStatus(std::function<void(const NetGuardStatus&)> callback);
    void onEvent(std::function<void(const NetGuardHistoryEntry&)> callback);

    NetGuardConfig config() const;
    std::vector<NetGuardHistoryEntry> events() const;
    // A status made now.
    NetGuardStatus status() const;

    // Takes a new configuration (merged with the links read afresh when it is on). Runs
    // later, on the runner's queue.
    void set(NetGuardConfig config);
    // Begins a step every second, the first at once. Does nothing while started.
    void start();
    // Ends the steps, removes the status file and withdraws a held ranking. A probe round
    // still running when it is called publishes, writes and ranks nothing. Never call it
    // from the runner's own callbacks.
    void stop();
    // Lifts a refusal: the ranking is wished and sent again at the next settling.
    void retry();
    // Runs one step at once and waits for it, as the timer would run it; for a caller
    // that paces the runner itself on its own clock.
    void tick();

private:
    struct Core;
    std::shared_ptr<Core> core_;
};
