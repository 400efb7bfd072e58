#pragma once
// Cumulative counters that rates are made from: disk bytes and link bytes, with the
// time they were taken. The caller keeps the previous counters between readings.

#include "VantorCore/Readings/Network.hpp"

#include <cstdint>
#include <filesystem>

struct SensorCounters {
    double time = 0;                    // seconds on the monotonic clock
    Network::ByteCounters interfaces;   // (in, out) bytes per link
    std::uint64_t diskRead = 0;         // bytes read from whole disks since boot
    std::uint64_t diskWrite = 0;        // bytes written to whole disks since boot

    // The counters now: disk totals, then the time, then the link counters.
    static SensorCounters now(const Network::Sources& sources = {});

    friend bool operator==(const SensorCounters&, const SensorCounters&) = default;
};
