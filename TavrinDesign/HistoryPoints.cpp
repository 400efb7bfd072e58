/*
 * Cuts samples into runs that can each be drawn as one unbroken line; previous carries the last
 * usable date through the pass.
 */
#include "TavrinDesign/HistoryPoints.hpp"

#include <algorithm>
#include <cmath>

namespace TavrinDesign {

std::vector<HistorySegment> historySegments(const std::vector<HistoryPoint>& points, HistoryDate from,
                                            HistoryDate to, double maxGap) {
    std::vector<HistorySegment> segments;
    std::optional<HistoryDate> previous;
    for (const auto& point : points) {
        // A point outside the window leaves previous alone, so it does not break the line.
        if (point.date < from || point.date > to) continue;
        if (!point.value || !std::isfinite(*point.value)) {
            previous.reset();
            continue;
        }
        const double gap = std::chrono::duration<double>(point.date - previous.value_or(point.date)).count();
        // With a maxGap of 60, samples at 0, 50 and 120 seconds give two segments. A NaN maxGap
        // gives each sample its own.
        if (!previous || !(gap <= maxGap)) segments.emplace_back();
        segments.back().push_back({point.date, std::clamp(*point.value, 0.0, 1.0)});
        previous = point.date;
    }
    return segments;
}

}  // namespace TavrinDesign
