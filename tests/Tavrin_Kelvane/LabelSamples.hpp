#pragma once
// A calm machine with every reading present, its recent history and traffic, for the
// menu-bar label tests.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/MenuBar/TrafficHistory.hpp"
#include "VantorCore/Readings/MetricHistory.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <cstdint>

namespace labelSamples {

inline constexpr std::uint64_t GiB = 1ULL << 30;

// CPU at 42.6 %, 8 of 16 GiB in use, 54.9 °C, 5 KiB/s received and 300 KiB/s sent, 12.5 W,
// health 87, a 500 GiB boot volume.
inline VantorSnapshot calmSnapshot() {
    VantorSnapshot s;
    s.metrics.cpu.usage = 0.426;
    s.metrics.cpu.logicalCores = 8;
    s.metrics.memory.usedBytes = 8 * GiB;
    s.metrics.memory.totalBytes = 16 * GiB;
    s.metrics.memory.availableBytes = 8 * GiB;
    s.metrics.memory.swapUsedBytes = GiB / 2;
    s.metrics.memory.swapTotalBytes = 2 * GiB;
    s.metrics.volumes = {{"/", "root", 500 * static_cast<std::int64_t>(GiB), 200 * static_cast<std::int64_t>(GiB)}};
    SensorReport sensors;
    sensors.cpuCelsius = 54.9;
    sensors.systemWatts = 12.5;
    sensors.networkInBytesPerSec = 5 * 1024;
    sensors.networkOutBytesPerSec = 300 * 1024;
    s.sensors = sensors;
    s.health = Health{};
    s.health->score = 87;
    return s;
}

// `count` points three seconds apart; cpu rises from 0.05 by 0.05 a point and memory
// stays at half, so the newest points have the largest cpu.
inline MetricHistory history(int count) {
    std::vector<MetricHistory::Point> points;
    const Date start = Clock::fromSecondsSince1970(1'800'000'000);
    for (int i = 0; i < count; ++i) {
        MetricHistory::Point p;
        p.date = start + std::chrono::seconds(3 * i);
        p.cpu = 0.05 * (i + 1);
        p.memory = 0.5;
        points.push_back(p);
    }
    return MetricHistory(points);
}

// `count` samples of steady receive and send rates.
inline TrafficHistory traffic(int count, double in, double out) {
    TrafficHistory t;
    for (int i = 0; i < count; ++i) t.samples.push_back({in, out});
    return t;
}

}  // namespace labelSamples
