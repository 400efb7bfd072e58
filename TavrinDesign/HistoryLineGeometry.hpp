#pragma once
// Where a history line draws for a given width and height: time runs along x, the
// fraction up y with 1 pt kept free at the top and at the bottom.

#include "TavrinDesign/HistoryPoints.hpp"

#include <QLineF>
#include <QPointF>

#include <optional>
#include <vector>

namespace TavrinDesign {

struct HistoryLineGeometry {
    double width = 0;
    double height = 0;
    HistoryDate from;
    double span = 1;  // seconds, at least 1

    double x(HistoryDate date) const;
    double y(double value) const;
};

HistoryLineGeometry historyLineGeometry(double width, double height, HistoryDate from, HistoryDate to);

// The closed area under a segment, down to the bottom edge.
std::vector<QPointF> historyArea(const HistorySegment& segment, const HistoryLineGeometry& geometry);
// The line through a segment's points.
std::vector<QPointF> historyLine(const HistorySegment& segment, const HistoryLineGeometry& geometry);

// The amber tick at the newest point, while it lies at most `maxGap` seconds before `to`.
std::optional<QLineF> historyLiveTick(const std::vector<HistorySegment>& segments, const HistoryLineGeometry& geometry,
                                      HistoryDate to, double maxGap);

}  // namespace TavrinDesign
