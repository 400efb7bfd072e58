#pragma once
// The samples of a history line and the gap rule that breaks the line into segments.

#include <chrono>
#include <optional>
#include <vector>

namespace TavrinDesign {

using HistoryDate = std::chrono::system_clock::time_point;

struct HistoryPoint {
    HistoryDate date;
    std::optional<double> value;  // a fraction, 0 at the bottom and 1 at the top; absent: no reading

    bool operator==(const HistoryPoint&) const = default;
};

// A point of a drawn segment: its value is finite and clamped to 0…1.
struct HistorySample {
    HistoryDate date;
    double value = 0;

    bool operator==(const HistorySample&) const = default;
};

using HistorySegment = std::vector<HistorySample>;

// The points inside from…to (both ends included), in their order, cut into segments:
// a point without a finite value is dropped and always breaks the line; a point joins
// the current segment when it lies at most `maxGap` seconds after the previous usable
// point, and starts a new one otherwise. One pass, nothing kept.
std::vector<HistorySegment> historySegments(const std::vector<HistoryPoint>& points, HistoryDate from,
                                            HistoryDate to, double maxGap);

}  // namespace TavrinDesign
