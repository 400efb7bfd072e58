#pragma once
// The machine's load as noted with a queued job: when it started, at its peak and when
// it ended.

#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct SimLedger;
struct SystemMetrics;
struct VantorSnapshot;

struct JobLoad {
    std::int64_t cpu = 0;                     // whole-machine CPU use, percent
    std::optional<std::int64_t> performance;  // mean use of the performance cores, percent
    std::optional<std::int64_t> efficiency;   // mean use of the efficiency cores, percent
    std::string level;                        // the load level's raw text: "ok", "busy", ...
    std::string pressure;                     // the memory pressure text of the readings
    std::int64_t swapMB = 0;                  // swap in use, whole MiB
    std::int64_t simulators = 0;              // simulator devices in the simulator ledger
    std::int64_t outsideSimulators = 0;       // devices agents booted outside any queued job

    bool operator==(const JobLoad&) const = default;

    // The load of one reading: CPU figures and memory from `metrics`, the load level's
    // raw text, and the two device counts of the simulator ledger (0 without one).
    static JobLoad of(const SystemMetrics& metrics, std::string_view level, std::int64_t simulators = 0,
                      std::int64_t outsideSimulators = 0);

    // The load of a snapshot, with the device counts of `ledger` (0 without one).
    static JobLoad of(const VantorSnapshot& snapshot, const std::optional<SimLedger>& ledger);

    // A share (0 to 1) as whole percent, halves away from zero; absent when the share
    // is not a finite number.
    static std::optional<std::int64_t> percent(double share);

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("cpu", self.cpu)("performance", self.performance)("efficiency", self.efficiency)("level", self.level)(
            "pressure", self.pressure)("swapMB", self.swapMB)("simulators", self.simulators)(
            "outsideSimulators", self.outsideSimulators);
    }
};
