#pragma once
// Takes one snapshot of the whole machine per call. Rates need two readings, so a
// sampler keeps the previous ones between calls (and holds the record files of the
// processes open, to read them again cheaply) and is meant to live long: the
// application keeps one for its life and samples every 3 seconds on one thread; one-shot
// callers use measure().

#include "Platform/AppRoots.hpp"
#include "Platform/ProcFs.hpp"
#include "Platform/ProcFsHeldFiles.hpp"
#include "Platform/ProcessApps.hpp"
#include "VantorCore/Advisor/SlotSmoother.hpp"
#include "VantorCore/Config/Classifier.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Readings/LongCPUWatch.hpp"
#include "VantorCore/Readings/ProcessReading.hpp"
#include "VantorCore/Readings/SensorCounters.hpp"
#include "VantorCore/Readings/SystemReading.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class Sampler {
public:
    // One private-memory reading: absent bytes record a read that failed; `at` is the
    // uptime of the sample that read it. The process's CPU time and resident size as the
    // table gave them then tell later samples whether it has run or its memory changed
    // since.
    struct PrivateReading {
        std::optional<std::uint64_t> bytes;
        double at = 0;
        std::optional<std::uint64_t> cpuNanos;
        std::optional<std::uint64_t> residentBytes;
    };

    // `heldFiles`: how many record files of processes it may hold open from one sample to
    // the next. A sampler that lives on (the application's) takes a share of the process's
    // descriptors; one of several made for a single answer at once takes a small part, so
    // that they leave the process its room together.
    Sampler(VantorConfig config, double privateBudget,
            std::size_t heldFiles = ProcFs::HeldFiles::shareOfDescriptors());

    // One full snapshot; advances the sampler. Never fails.
    VantorSnapshot sample();

    // A one-shot snapshot whose rates cover about `seconds` (at least 0.1).
    static VantorSnapshot measure(double seconds, const VantorConfig& config,
                                  std::size_t heldFiles = ProcFs::HeldFiles::shareOfDescriptors());

    VantorConfig config;
    // Wall-clock seconds one sample may spend refreshing private-memory readings beyond
    // the always-read processes.
    double privateBudget = 0;

    const std::vector<ProcessSample>& lastSamples() const { return lastSamples_; }
    // The samples of the latest sample moved out, for a caller that keeps them past it:
    // lastSamples() is empty after, so they are not held twice.
    std::vector<ProcessSample> takeSamples() { return std::exchange(lastSamples_, {}); }
    const std::vector<AppGroup>& lastApps() const { return lastApps_; }
    const ProcessMap& lastReadings() const { return lastReadings_; }

    // The sample of one process: its reading now, its reading of the previous sample (or
    // none), the seconds between the two samples and its classification. CPU and disk
    // rates only when the previous reading is of the same process.
    static ProcessSample processSample(const ProcessReading& now, const ProcessReading* before, double interval,
                                       const Classification& classification);

    // Private memory of the candidates: the always-read pids every time, owner apps and
    // agents within the budget, each reading reused for 30 seconds. An always-read
    // process that has neither run nor changed its resident size since its reading of
    // less than 30 seconds ago keeps that reading. Each read goes through the status file
    // that the process table holds open for the process, when it holds one.
    std::map<std::int32_t, std::optional<std::uint64_t>> privateMemory(const std::vector<ProcessSample>& list,
                                                                        const ProcessMap& readings,
                                                                        const std::set<std::int32_t>& always,
                                                                        const std::set<std::int32_t>& hung, double now);

    // The owner apps' and agents' processes gathered by application, in app order.
    static std::vector<AppGroup> appGroups(const std::vector<ProcessSample>& list, const ProcessMap& readings,
                                           const std::set<std::int32_t>& privatePids, AppRoots::ProcessApps& apps);
    // The processes shown in a snapshot: the 15 busiest by CPU, the 15 largest by memory
    // and the 10 busiest on disk, in the given (impact) order; at most 40.
    static std::vector<ProcessSample> shownProcesses(const std::vector<ProcessSample>& ordered);
    // The groups shown in a snapshot: the first 20 and the 8 largest by each figure.
    static std::vector<AppGroup> shownApps(const std::vector<AppGroup>& groups);

    // The application a process belongs to: its own, else the nearest ancestor's; null
    // when none. Valid until `apps` forgets or changes its catalogue.
    static const AppRoots::App* owningApp(const ProcessReading& reading, const ProcessMap& readings,
                                          AppRoots::ProcessApps& apps);

    // The private-memory readings kept now, by process key.
    const std::unordered_map<std::string, PrivateReading>& privateCache() const { return privateCache_; }

private:
    std::optional<SystemReading> lastSystem_;
    double lastTime_ = 0;
    std::vector<ProcessSample> lastSamples_;
    std::vector<AppGroup> lastApps_;
    // The table of the latest sample, for the callers between samples. The next sample
    // keeps of it only what its rates need and lets it go before it reads its own.
    ProcessMap lastReadings_;
    std::optional<SensorCounters> lastCounters_;
    LongCPUWatch longCPUWatch_;
    std::unordered_map<std::string, PrivateReading> privateCache_;
    SlotSmoother slots_;
    // The application of every process of the table, each decided once.
    AppRoots::ProcessApps apps_;
    // The record files of the processes, held open from tick to tick.
    ProcFs::HeldFiles heldFiles_;
};

namespace Session {

// The AI agent the calling process runs under, worked out once per process.
std::optional<std::int32_t> myAgent();

}  // namespace Session
