/*
 * Maps dates and fractions to drawing coordinates and derives the line, the area under it and the
 * live tick from that one mapping, so the three meet at the same points.
 */
#include "TavrinDesign/HistoryLineGeometry.hpp"

#include <algorithm>

namespace TavrinDesign {
namespace {

double seconds(HistoryDate from, HistoryDate to) { return std::chrono::duration<double>(to - from).count(); }

constexpr double tickHalfLength = 6.0;

}  // namespace

double HistoryLineGeometry::x(HistoryDate date) const {
    // Dates outside the window land on its edges. At a width of 102 x runs from 0 to 100, which
    // puts the tick at 101 at most.
    return std::clamp(seconds(from, date) / span, 0.0, 1.0) * (width - 2);
}

// At a height of 42 a value of 1 lies at 41 - 40 = 1 and a value of 0 at 41.
double HistoryLineGeometry::y(double value) const { return (height - 1) - (height - 2) * value; }

HistoryLineGeometry historyLineGeometry(double width, double height, HistoryDate from, HistoryDate to) {
    // An empty or reversed window counts as one second, so x never divides by zero.
    return {width, height, from, std::max(1.0, seconds(from, to))};
}

std::vector<QPointF> historyLine(const HistorySegment& segment, const HistoryLineGeometry& g) {
    std::vector<QPointF> line;
    line.reserve(segment.size());
    for (const auto& sample : segment) line.emplace_back(g.x(sample.date), g.y(sample.value));
    return line;
}

std::vector<QPointF> historyArea(const HistorySegment& segment, const HistoryLineGeometry& g) {
    std::vector<QPointF> area;
    if (segment.empty()) return area;
    area.reserve(segment.size() + 2);
    area.emplace_back(g.x(segment.front().date), g.height);
    for (const auto& point : historyLine(segment, g)) area.push_back(point);
    area.emplace_back(g.x(segment.back().date), g.height);
    return area;
}

std::optional<QLineF> historyLiveTick(const std::vector<HistorySegment>& segments, const HistoryLineGeometry& g,
                                      HistoryDate to, double maxGap) {
    if (segments.empty()) return std::nullopt;
    // Relies on segments never being empty; historySegments adds a sample as soon as it opens one.
    const auto& newest = segments.back().back();
    // Negated so that a NaN maxGap gives no tick.
    if (!(seconds(newest.date, to) <= maxGap)) return std::nullopt;
    const double x = g.x(newest.date) + 1;
    const double y = g.y(newest.value);
    return QLineF(x, y - tickHalfLength, x, y + tickHalfLength);
}

}  // namespace TavrinDesign
