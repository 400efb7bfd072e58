/*
 * Picks one leading measure and works out coverage and projected energy from the totals and times
 * the record holds. Reordering builds on the chosen measure, and the projection must first pass
 * the sample threshold.
 */
#include "RemoteCore/Wire/RemotePowerHistory.hpp"

#include <algorithm>
#include <chrono>

std::optional<RemotePowerTotal> RemotePowerHistory::main() const {
    for (const char* measure : {"ups", "charger", "mac"}) {
        for (const Total& total : totals) {
            if (total.measure == measure && total.seconds > 0) return total;
        }
    }
    return std::nullopt;
}

std::vector<RemotePowerTotal> RemotePowerHistory::mainFirst() const {
    const std::optional<Total> first = main();
    if (!first) return totals;
    std::vector<Total> out{*first};
    for (const Total& total : totals) {
        if (total.measure != first->measure) out.push_back(total);
    }
    return out;
}

double RemotePowerHistory::coverage() const {
    if (elapsed <= 0) return 0;
    return std::min(1.0, covered / elapsed);
}

std::optional<double> RemotePowerHistory::estimateKWh(const Total& total) const {
    const double span = std::chrono::duration<double>(to - from).count();
    if (!total.averageW || !PowerEstimate::hasEnough(total.seconds, elapsed, span)) return std::nullopt;
    // Watts times seconds are joules, 3.6 million to the kWh: 50 W over 86,400 s gives 1.2.
    return *total.averageW * span / 3'600'000.0;
}

namespace PowerEstimate {

bool hasEnough(double measured, double elapsed, double span) {
    // A one-hour span needs 900 s; from 24 hours up the need stays at 21,600 s.
    return measured >= std::min(0.25 * span, 21'600.0) && elapsed > 0;
}

}  // namespace PowerEstimate
