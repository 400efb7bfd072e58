/*
 * Turns one reading of the machine into the figures kept with a job. The snapshot overload only
 * counts the ledger's devices and passes them on; the metrics overload fills every field and sends
 * the CPU shares through percent.
 */
#include "VantorCore/Queue/JobLoad.hpp"

#include "VantorCore/Readings/SystemMetrics.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <cmath>

std::optional<std::int64_t> JobLoad::percent(double share) {
    double value = share * 100.0;
    // Far outside any real share, but it must never reach an integer conversion.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e15) return std::nullopt;
    // A share of 0.125 gives 12.5 and rounds to 13.
    return static_cast<std::int64_t>(std::llround(value));
}

JobLoad JobLoad::of(const SystemMetrics& metrics, std::string_view level, std::int64_t simulators,
                    std::int64_t outsideSimulators) {
    JobLoad load;
    // An unusable total share becomes 0, whereas the two core figures below stay absent when there
    // is no reading or no usable share.
    load.cpu = percent(metrics.cpu.usage).value_or(0);
    if (auto p = metrics.cpu.performanceUsage()) load.performance = percent(*p);
    if (auto e = metrics.cpu.efficiencyUsage()) load.efficiency = percent(*e);
    load.level = std::string(level);
    load.pressure = metrics.memory.pressure;
    // The shift rounds down: 1.5 MiB of swap is noted as 1.
    load.swapMB = static_cast<std::int64_t>(metrics.memory.swapUsedBytes >> 20);
    load.simulators = simulators;
    load.outsideSimulators = outsideSimulators;
    return load;
}

JobLoad JobLoad::of(const VantorSnapshot& snapshot, const std::optional<SimLedger>& ledger) {
    std::int64_t simulators = ledger ? static_cast<std::int64_t>(ledger->devices.size()) : 0;
    std::int64_t outside = ledger ? static_cast<std::int64_t>(ledger->outside().size()) : 0;
    return of(snapshot.metrics, rawValue(snapshot.assessment.level), simulators, outside);
}
