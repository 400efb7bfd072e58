#pragma once
// The memory-ceiling phase of the guard's step: which AI processes get the owner's
// ceiling, which processes of guest jobs get the guest ceiling, whose ceiling is lifted,
// and which limited processes that ended did so at their ceiling. The step hands in
// the sets it derived from the sample and turns the result into its own lists and
// events.

#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace MemoryCeilings {

// A ceiling is whole megabytes (MiB).
inline constexpr std::uint64_t bytesPerMegabyte = 1048576;
// A process that vanished without an exit report counts as having hit its ceiling when
// its last sampled memory was at least this share of the ceiling.
inline constexpr double hitShare = 0.9;

// What the phase reads from the step's sample.
struct Sample {
    std::set<std::int32_t> live;             // every sampled pid
    std::vector<ProcessSample> limitable;    // AI tasks less the system's own processes, in sample order
    std::map<std::int32_t, std::int32_t> guestOf;  // pid of a guest job's tree: the job's root
};

// A limited process that ended at or near its ceiling: the step's ceilingHit event,
// or guestCeilingHit when `guest` is present.
struct Hit {
    std::string name;
    std::uint64_t bytes = 0;
    std::optional<std::int32_t> guest;

    bool operator==(const Hit&) const = default;
};

// The phase's part of the step, lists ascending.
struct Decision {
    std::vector<std::int32_t> limit;       // to get `ceilingMB`
    std::vector<std::int32_t> unlimit;     // to lose their ceiling
    std::vector<std::int32_t> guestLimit;  // to get `guestCeilingMB`
    std::int64_t ceilingMB = 0;            // the owner's ceiling in force
    std::int64_t guestCeilingMB = 0;       // the guest ceiling as handed in
    std::vector<Hit> hits;                 // in the order of the record's limited pids

    bool operator==(const Decision&) const = default;
};

// Runs the phase over `record` (its limited processes and the ceilings in force change).
// `ceilingMB` and `guestCeilingMB` are 0 while the helper is not ready (below 0 counts
// as 0); the owner's ceiling applies only while the guard is `enabled`, the guest
// ceiling always.
Decision decide(OverloadGuard& record, const Sample& sample, bool enabled, std::int64_t ceilingMB,
                std::int64_t guestCeilingMB);

}  // namespace MemoryCeilings
