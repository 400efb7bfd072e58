/*
 * Derives figures from a summary that is already filled: the leading total, the measured share of
 * the period and an energy estimate. None of it changes the summary.
 */
#include "VantorCore/Power/PowerSummary.hpp"

#include <algorithm>

namespace powerSummaryFile {
namespace {

constexpr PowerMeasure mainOrder[] = {PowerMeasure::ups, PowerMeasure::charger, PowerMeasure::mac};
constexpr double enoughAtMost = 21'600;  // 6 hours measured always suffice for an estimate

}  // namespace
}  // namespace powerSummaryFile

using namespace powerSummaryFile;

std::optional<PowerSummary::Total> PowerSummary::main() const {
    for (PowerMeasure m : mainOrder)
        for (const Total& t : totals)
            if (t.measure == m && t.seconds > 0) return t;
    return std::nullopt;
}

std::vector<PowerSummary::Total> PowerSummary::mainFirst() const {
    const std::optional<Total> first = main();
    if (!first) return totals;
    std::vector<Total> ordered{*first};
    for (const Total& t : totals)
        if (t.measure != first->measure) ordered.push_back(t);
    return ordered;
}

double PowerSummary::coverage() const {
    if (elapsed <= 0) return 0;
    return std::min(1.0, covered / elapsed);
}

std::optional<double> PowerSummary::estimateKWh(const Total& total) const {
    const double span = Clock::secondsBetween(from, to);
    if (!total.averageW || elapsed <= 0) return std::nullopt;
    // A 24-hour period needs 86400 / 4 = 21600 s measured; a week needs the same 6 hours, not 42.
    if (total.seconds < std::min(span / 4, enoughAtMost)) return std::nullopt;
    // Watt-seconds to kWh: 86400 s at 50 W is 4,320,000 / 3,600,000 = 1.2.
    return span * *total.averageW / 3'600'000;
}
