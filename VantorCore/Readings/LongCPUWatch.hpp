#pragma once
// Follows every process from sample to sample and reports those that have kept at least
// 80 % of one core busy for five minutes or more.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Readings/ProcessCategory.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct LongCPUProcess {
    std::int32_t pid = 0;
    std::string name;
    ProcessCategory category = ProcessCategory::system;
    std::optional<std::string> appName;
    std::optional<std::int32_t> agentPid;
    bool orphaned = false;
    // Mean CPU of the busy samples in percent of one core, one decimal.
    double averageCPU = 0;
    // Whole minutes since the busy stretch began.
    int minutes = 0;

    std::int32_t id() const { return pid; }

    friend bool operator==(const LongCPUProcess&, const LongCPUProcess&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("pid", self.pid)("name", self.name)("category", self.category)("appName", self.appName)(
            "agentPid", self.agentPid)("orphaned", self.orphaned)("averageCPU", self.averageCPU)("minutes", self.minutes);
    }
};

struct LongCPUWatch {
    struct Track {
        Date since;      // first sample of the busy stretch
        Date lastAbove;  // latest sample at or above the threshold
        double cpuSum = 0;
        int samples = 0;
    };

    static constexpr double threshold = 80;     // percent of one core
    static constexpr double grace = 15;         // seconds a stretch survives without a busy sample
    static constexpr double reportAfter = 300;  // seconds of stretch before a process is reported

    // Process key ("<pid>:<start time>") to its busy stretch.
    std::unordered_map<std::string, Track> tracks;

    // Takes the samples of one snapshot as (process key, sample) in the sampler's order,
    // replaces the tracks and returns the processes to report, the longest stretch first.
    std::vector<LongCPUProcess> update(const std::vector<std::pair<std::string, ProcessSample>>& samples, Date now);
};
