#pragma once
// The watcher of a queued job: keeps the queue told about the job's limit, peak load,
// first load and silence, and stops the job when its running time reaches the limit or
// when it has been silent long enough while another job waits for its place.

#include "Platform/Clock.hpp"
#include "Platform/WorkQueue.hpp"
#include "VantorCore/Queue/JobActivity.hpp"
#include "VantorCore/Queue/JobClock.hpp"
#include "VantorCore/Queue/JobProbe.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "tavvan/QueueWaiterBoxes.hpp"
#include "tavvan/RepeatingTimer.hpp"

#include <cstdint>
#include <functional>
#include <memory>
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

// When the passes run for a run-time limit in seconds (0 or less: none).
struct WatchSchedule {
    double lookEvery = 30;  // a quarter of the limit within 1...30 s; 30 s without a limit
    double limitFirst = 0;  // min(limit, 5); both 0 without a limit
    double limitEvery = 0;  // a quarter of the limit within 1...5 s
};
WatchSchedule schedule(double limit);

// The detail of a silent-job stop: "30 min with no CPU, disk or output while 1 job waited".
std::string silentDetail(double silentSeconds, std::int64_t waiting);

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

    const std::vector<int>& outputFDs() const { return outputFDs_; }
    double running() const { return clock_->running(sources_.uptime()); }

private:
    std::optional<std::int64_t> limitSeconds() const;
    void reportSilence(double silent, const QueueGuardSettings& settings);
    bool holdsBackWaitingJob(const QueueGuardSettings& settings) const;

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
