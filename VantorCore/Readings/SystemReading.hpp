#pragma once
// The kernel's cumulative CPU and swap counters at one instant. Two readings give the
// figures of the interval between them (SystemMetrics::between).

#include "Platform/HostStats.hpp"

#include <cstdint>
#include <optional>
#include <vector>

struct SystemReading {
    // One logical CPU: its busy ticks and all its ticks so far.
    struct Core {
        std::uint64_t busy = 0;
        std::uint64_t total = 0;
        int cpu = 0;  // the kernel's number of the processor
        friend bool operator==(const Core&, const Core&) = default;
    };

    // Seconds of uptime at the reading (a clock that stands still while the machine sleeps).
    double time = 0;
    std::uint64_t busyTicks = 0;    // user, nice and system ticks of all CPUs
    std::uint64_t totalTicks = 0;   // busy and idle ticks of all CPUs
    std::uint64_t userTicks = 0;    // user and nice ticks of all CPUs
    std::uint64_t systemTicks = 0;  // system ticks of all CPUs
    // One entry per online CPU: the efficiency cores first, then the others, each group
    // in the kernel's order.
    std::vector<Core> cores;
    // Pages written to swap since boot.
    std::uint64_t swapOuts = 0;
    // The wall-clock second the machine started, from the same table as the CPU ticks.
    std::optional<std::uint64_t> bootTime;

    // This machine now. Never fails: a counter that cannot be read is 0, and without
    // the CPU table there are no cores.
    static SystemReading now();
    // The counters under `roots`, with `efficiencyCpus` put first among the cores.
    static SystemReading read(const HostRoots& roots, const std::vector<int>& efficiencyCpus);
};
