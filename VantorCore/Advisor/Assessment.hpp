#pragma once
// The verdict on one sample of the machine: its load level, why, and how much heavy
// work it can take now. Travels inside every snapshot into status.json.

#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"

#include <optional>
#include <string>
#include <vector>

struct Assessment {
    LoadLevel level = LoadLevel::ok;
    // Detailed English reasons with figures, most severe first.
    std::vector<std::string> reasons;
    // Entry i of the short lists speaks of the same cause as entry i of `reasons`.
    std::vector<std::string> reasonsRu = {};
    std::optional<std::vector<std::string>> reasonsHe;  // logical order
    std::optional<std::vector<std::string>> reasonsEn;
    int recommendedParallelJobs = 0;  // 0 when critical
    int recommendedBuildThreads = 1;  // at least 1
    std::vector<std::string> advice;  // English lines for AI agents
    std::vector<AppGroup> quitCandidates;  // at most 8
    std::vector<ProcessSample> heavyAITasks;  // at most 10
    std::vector<std::string> hungProcesses = {};
    // Job slots smoothed over the last minute; set by the sampler, never by the advisor.
    std::optional<int> admissionSlots;
    std::optional<double> freeCores;
    // Available memory less half of the cache (which it holds), at least 0, in bytes.
    std::optional<double> freeMemoryBytes;

    // The slots left for new jobs when `runningHere` already run on this machine:
    // `admissionSlots`, else `recommendedParallelJobs`, less the running ones; never
    // below 0.
    int freeSlots(int runningHere) const;

    friend bool operator==(const Assessment&, const Assessment&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("level", self.level)("reasons", self.reasons)("reasonsRu", self.reasonsRu)("reasonsHe", self.reasonsHe)(
            "reasonsEn", self.reasonsEn)("recommendedParallelJobs", self.recommendedParallelJobs)(
            "recommendedBuildThreads", self.recommendedBuildThreads)("advice", self.advice)(
            "quitCandidates", self.quitCandidates)("heavyAITasks", self.heavyAITasks)(
            "hungProcesses", self.hungProcesses)("admissionSlots", self.admissionSlots)("freeCores", self.freeCores)(
            "freeMemoryBytes", self.freeMemoryBytes);
    }
};
