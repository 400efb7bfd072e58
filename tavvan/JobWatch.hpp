#pragma once
// The watcher of a queued job: keeps the queue told about the job's limit, peak load,
// first load and silence, and stops the job when its running time reaches the limit,
// when it has been silent long enough while another job waits for its place, or when it
// uses simulators and, once silent, the simulator service or one of its devices no
// longer answers.

#include "Platform/Clock.hpp"
#include "Platform/WorkQueue.hpp"
#include "VantorCore/Queue/JobActivity.hpp"
#include "VantorCore/Queue/JobClock.hpp"
#include "VantorCore/Queue/JobProbe.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "tavvan/QueueWaiterBoxes.hpp"
#include "Platform/RepeatingTimer.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace QueueWaiter {

// Seconds the tree gets to end after a stop decision before what is left is killed.
inline constexpr double stopGrace = 3.0;
// The load-seen passes: their interval, how long they look, and the memory that counts
// as load by itself.
inline constexpr double seenEvery = 5.0;
inline constexpr double seenFor = 90.0;
inline constexpr std::uint64_t seenFootprint = 524'288'000;
// The most seconds one pair of look samples adds to the held time.
inline constexpr double maxHeldStep = 120.0;
// Seconds between two simulator checks of a silent job, unless the last check missed an
// answer; the silence before the first is SimHealth::silentBeforeCheck.
inline constexpr double simulatorProbeEvery = 120.0;

// When the passes run for a run-time limit in seconds (0 or less: none).
struct WatchSchedule {
    double lookEvery = 30;  // a quarter of the limit within 1...30 s; 30 s without a limit
    double limitFirst = 0;  // min(limit, 5); both 0 without a limit
    double limitEvery = 0;  // a quarter of the limit within 1...5 s
};
WatchSchedule schedule(double limit);

// The detail of a silent-job stop: "30 min with no CPU, disk or output while 1 job waited".
std::string silentDetail(double silentSeconds, std::int64_t waiting);

// The detail of a stop for a simulator service that has not answered since `since` (none:
// "now"), shown in local time: "the simulator service (CoreSimulator) has not responded
// since 14:05 (simctl list gave no answer in 15 s, twice)".
std::string serviceDownDetail(const std::optional<Date>& since);
// The detail of a stop for a device that does not answer: "simulator «iPhone 15» (KEY)
// does not respond (simctl getenv gave no answer in 15 s, twice)".
std::string deviceDownDetail(const std::string& name, const std::string& key);

// What a watcher reads and acts through; liveWatchSources() gives the machine's own.
struct WatchSources {
    std::function<double()> uptime;  // system uptime, seconds
    std::function<Date()> now;
    std::function<JobProbe::TreeSample(std::int32_t root, const std::vector<int>& outputFDs)> sample;
    std::function<std::optional<std::uint64_t>(int fd)> fileSize;
    std::function<std::uint64_t(const std::vector<std::int32_t>&)> footprint;
    std::function<std::uint64_t(std::int32_t pid)> startTime;
    std::function<void(std::int32_t root, double grace)> end;  // ends the tree, waiting the grace
    std::function<QueueGuardSettings()> settings;              // the owner's settings, read anew each call
    std::function<VantorSnapshot()> snapshot;                  // the queue snapshot
    // Whether the tree uses simulators and which devices it addresses, by device names
    // read anew.
    std::function<JobProbe::SimulatorUseOfTree(const std::vector<std::int32_t>& tree)> simulatorUse;
    // Where the simulator check keeps its record and how it runs simctl.
    std::function<SimHealth::Probing()> probing;
};
WatchSources liveWatchSources();

// The state of one job's watcher and its passes. Each kind of pass runs on one serial
// queue; stop decisions run on the run's limit queue.
class JobWatch : public std::enable_shared_from_this<JobWatch> {
public:
    JobWatch(std::int32_t pid, Supervision supervision, std::shared_ptr<Stop> stop, std::shared_ptr<Flag> ended,
             SerialQueue& limitQueue, WatchSources sources);

    // Chooses the output files, reports the limit, starts the clock and takes the job's
    // start time. Call once, before any pass.
    void start();

    // Stops the job as `timedOut` once its running time reaches the limit.
    void checkLimit();
    // Samples the job, reports its load and silence, and stops it when it is silent while
    // it holds back a waiting job.
    void look();
    // Marks the job's load as seen once it uses half a core or enough memory. False when
    // the pass ends the load-seen timer.
    bool noteLoadSeen();
    // Records the stop (first decision only) and ends the job's tree; dropped when the job
    // ended, its pid now names another process, or it is held right now. Runs on the
    // limit queue.
    void stopJob(QueueRecord::Result reason, const std::string& detail);
    // Checks the simulator service and the devices `tree` uses, and asks for a stop as
    // `simulatorDown` when they do not answer. Runs on the probe queue; clears the
    // probe-in-flight flag whatever happens.
    void probeSimulators(const std::vector<std::int32_t>& tree);

    const std::vector<int>& outputFDs() const { return outputFDs_; }
    double running() const { return clock_->running(sources_.uptime()); }
    bool probeInFlight() const { return probeInFlight_.value(); }

private:
    std::optional<std::int64_t> limitSeconds() const;
    void reportSilence(double silent, const QueueGuardSettings& settings);
    bool holdsBackWaitingJob(const QueueGuardSettings& settings) const;
    // The simulator steps of a look pass (JobWatchSimulators.cpp).
    void noteSimulatorUse(const std::vector<std::int32_t>& tree);
    void considerProbe(const std::vector<std::int32_t>& tree, double silent);
    void markSimulatorJob();
    void askSimulatorStop(const SimHealth& health, const JobProbe::SimulatorUseOfTree& use);

    const std::int32_t pid_;
    const Supervision supervision_;
    const std::string ticket_;
    std::shared_ptr<Stop> stop_;
    std::shared_ptr<Flag> ended_;
    SerialQueue& limitQueue_;
    const WatchSources sources_;

    std::vector<int> outputFDs_;
    std::optional<JobClock> clock_;
    std::uint64_t kernelStart_ = 0;
    // Look passes only.
    std::optional<JobActivitySample> lastLook_;
    JobActivity activity_;
    std::optional<std::int64_t> silenceReported_;
    // Load-seen passes only.
    int seenPasses_ = 0;
    std::optional<JobActivitySample> lastSeen_;
    // Set once the queue knows this is a simulator job; look passes and probes both set it.
    std::mutex markLock_;
    bool simulatorMarked_ = false;
    // Look passes only: the uptime at which the last probe started.
    double lastProbe_ = 0;
    Flag probeInFlight_;
    // Last, so that it ends first: destroying the watch waits for a probe in progress,
    // which uses the members above.
    SerialQueue probes_;
};

// The running watcher of one job: its pass queues and timers. Destroying it cancels the
// timers and waits for passes in progress.
class Watcher {
public:
    Watcher(std::shared_ptr<JobWatch> watch, double limit, SerialQueue& limitQueue);
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // No pass starts after this; passes in progress finish.
    void cancel();

private:
    std::shared_ptr<JobWatch> watch_;
    SerialQueue look_;
    SerialQueue seen_;
    std::vector<std::unique_ptr<RepeatingTimer>> timers_;
};

// Starts watching the job `pid` of a run with a ticket: the watcher start, then the limit
// timer on `limitQueue` (with a limit), the look timer and the load-seen timer.
std::unique_ptr<Watcher> watch(std::int32_t pid, const Supervision& supervision, std::shared_ptr<Stop> stop,
                               std::shared_ptr<Flag> ended, SerialQueue& limitQueue, WatchSources sources);

}  // namespace QueueWaiter
