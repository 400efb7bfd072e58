#pragma once
// The recent network rates the menu bar's traffic bars draw: receive and send in bytes
// per second, oldest first, the last 14 samples.

#include "VantorCore/Readings/SensorReport.hpp"

#include <cstddef>
#include <optional>
#include <vector>

struct TrafficHistory {
    struct Sample {
        double in = 0;
        double out = 0;
        bool operator==(const Sample&) const = default;
    };
    static constexpr std::size_t kept = 14;

    std::vector<Sample> samples;

    // Takes a sample's rates; a sample without a sensor report changes nothing.
    void add(const std::optional<SensorReport>& sensors);

    bool operator==(const TrafficHistory&) const = default;
};
