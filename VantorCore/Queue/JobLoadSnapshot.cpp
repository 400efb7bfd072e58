/*
 * Takes both device counts from the simulator ledger, or 0 when there is none, and leaves the rest
 * to the overload that works on the metrics.
 */
#include "VantorCore/Queue/JobLoad.hpp"

#include "VantorCore/Simulators/SimLedger.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

JobLoad JobLoad::of(const VantorSnapshot& snapshot, const std::optional<SimLedger>& ledger) {
    std::int64_t simulators = 0;
    std::int64_t outside = 0;
    if (ledger) {
        simulators = static_cast<std::int64_t>(ledger->devices.size());
        outside = static_cast<std::int64_t>(ledger->outside().size());
    }
    return of(snapshot.metrics, rawValue(snapshot.assessment.level), simulators, outside);
}
