#pragma once
// How long a queued job has been running and how long it has been silent: without CPU,
// disk or output. Samples of the job's process tree go in one after another; a step in
// which the job was held (stopped by the guard or the guest pacer) counts for neither.

#include <cstdint>
#include <optional>

// One look at a job's process tree.
struct JobActivitySample {
    double uptime = 0;              // seconds on the uptime clock when taken
    std::uint64_t cpuNanos = 0;     // the tree's CPU time, ended children waited for included
    std::uint64_t diskBytes = 0;    // bytes the tree read from and wrote to storage
    std::optional<std::uint64_t> outputBytes;  // size of the watched output files; absent when none is watched
    bool stopped = false;           // the job is held right now

    bool operator==(const JobActivitySample&) const = default;
};

struct JobActivity {
    // CPU seconds per second above which a step counts as active (1 % of one core).
    static constexpr double cpuShare = 0.01;
    // Disk bytes per second above which a step counts as active.
    static constexpr double diskPerSecond = 4096;
    // The most seconds one pair of samples may add (a machine that slept, a slow look).
    static constexpr double maxStep = 120;

    double silent = 0;   // seconds without activity
    double running = 0;  // seconds of running time counted here
    std::optional<JobActivitySample> last;

    // Counts the step from the previous sample to `sample` and keeps `sample`.
    void add(const JobActivitySample& sample);
};
