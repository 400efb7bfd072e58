#include "VantorCore/Queue/JobLoad.hpp"

#include "VantorCore/Readings/SystemMetrics.hpp"

#include <cmath>

std::optional<std::int64_t> JobLoad::percent(double share) {
    double value = share * 100.0;
    // Far outside any real share, but it must never reach an integer conversion.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e15) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(value));
}

JobLoad JobLoad::of(const SystemMetrics& metrics, std::string_view level, std::int64_t simulators,
                    std::int64_t outsideSimulators) {
    JobLoad load;
    load.cpu = percent(metrics.cpu.usage).value_or(0);
    if (auto p = metrics.cpu.performanceUsage()) load.performance = percent(*p);
    if (auto e = metrics.cpu.efficiencyUsage()) load.efficiency = percent(*e);
    load.level = std::string(level);
    load.pressure = metrics.memory.pressure;
    load.swapMB = static_cast<std::int64_t>(metrics.memory.swapUsedBytes >> 20);
    load.simulators = simulators;
    load.outsideSimulators = outsideSimulators;
    return load;
}
