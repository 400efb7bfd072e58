#pragma once
// What the machine can take at a given load level: parallel heavy jobs, build threads
// per job, usable memory, the owner's apps worth proposing to quit, the heavy AI tasks,
// and the advice lines for AI agents.

#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Recommendation {
    static constexpr std::uint64_t memoryPerJob = 2'684'354'560;  // 2.5 GiB
    static constexpr double cachedShare = 0.5;
    static constexpr double efficiencyLimit = 0.85;
    static constexpr double heavyCPUPercent = 25;
    static constexpr std::uint64_t heavyAppBytes = 1ULL << 30;
    static constexpr std::uint64_t heavyTaskBytes = 512ULL << 20;
    static constexpr size_t keptCandidates = 8;
    static constexpr size_t namedCandidates = 5;
    static constexpr size_t keptTasks = 10;
    static constexpr size_t namedHung = 6;
    static constexpr double lowDiskGigabytes = 30;

    int jobs = 0;
    int threads = 1;
    double freeMemoryBytes = 0;  // available less half of cached, at least 0
    std::vector<AppGroup> quitCandidates;     // at most keptCandidates
    std::vector<ProcessSample> heavyAITasks;  // at most keptTasks
    std::vector<std::string> advice;

    // `bootFreeGigabytes` (absent when unknown) and `simulatorHung` as the assessment
    // derives them.
    static Recommendation make(LoadLevel level, const SystemMetrics& metrics, std::optional<double> bootFreeGigabytes,
                               bool simulatorHung, const std::vector<AppGroup>& apps,
                               const std::vector<ProcessSample>& aiTasks, const std::vector<std::string>& hung,
                               const VantorConfig& config, int slotCeiling, int runningJobs);
};
