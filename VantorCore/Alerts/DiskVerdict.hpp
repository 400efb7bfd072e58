#pragma once
// One verdict per drive of a snapshot's monitor extras: how healthy it is, with and
// without conditions that pass, why, and the error counters behind it. Pure values.

#include "VantorCore/Readings/DriveHealth.hpp"
#include "VantorCore/Readings/HDDHealth.hpp"
#include "VantorCore/Readings/MonitorExtras.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Ordered ok < watch < fail.
enum class DiskLevel {
    ok,     // "ok"
    watch,  // "watch"
    fail,   // "fail"
};

enum class DiskReason {
    smart,        // the drive's own SMART status reports failure
    unreadable,   // pending or uncorrectable sectors
    sectors,      // reallocated sectors
    media,        // NVMe media and data-integrity errors
    critical,     // the NVMe critical-warning byte is set
    spare,        // NVMe spare capacity below or near its threshold
    wear,         // NVMe wear estimate at 80 % or more
};

std::string_view rawValue(DiskLevel level);
std::optional<DiskLevel> diskLevelFrom(std::string_view raw);
std::string_view rawValue(DiskReason reason);
std::optional<DiskReason> diskReasonFrom(std::string_view raw);

struct DiskVerdict {
    enum class Counter { reallocated, pending, uncorrectable, media };
    static constexpr std::array<Counter, 4> allCounters{Counter::reallocated, Counter::pending, Counter::uncorrectable,
                                                        Counter::media};

    // An external drive's sector count at or above this is garbage.
    static constexpr std::uint64_t absurdSectors = 65535;
    // An NVMe media-error count at or above this is garbage.
    static constexpr std::uint64_t absurdMediaErrors = 4294967296ULL;
    static constexpr std::array<std::int64_t, 3> wearSteps{80, 90, 100};

    std::string id;  // "ssd:" or "hdd:" and the reading's identity
    std::string name;
    bool isSSD = false;
    std::optional<DiskLevel> level;   // with passing conditions; absent when nothing can be judged
    std::optional<DiskLevel> steady;  // from standing values only
    std::optional<DiskReason> reason;
    std::map<Counter, std::uint64_t> counts;
    bool complete = false;
    bool smartFailed = false;
    std::optional<std::int64_t> spare;  // NVMe available spare, percent
    std::optional<std::int64_t> wear;   // NVMe percentage used; may exceed 100

    bool operator==(const DiskVerdict&) const = default;

    // The largest wear step not above `wear` (absent counts as 0); 0 when none is reached.
    std::int64_t wearStep() const;

    static DiskVerdict ofSSD(const DriveHealth& drive);
    static DiskVerdict ofHDD(const HDDHealth& disk);

    // The NVMe drives' verdicts in their order, then the external drives'.
    static std::vector<DiskVerdict> all(const std::optional<MonitorExtras>& extras);
};

std::string_view rawValue(DiskVerdict::Counter counter);
