#pragma once
// A small read-only line chart of fractions over a time window: the fields its owner
// passes. TavrinHistoryLineView draws it.

#include "TavrinDesign/HistoryPoints.hpp"

#include "TavrinDesign/AdaptiveColor.hpp"
#include <QString>

#include <vector>

namespace TavrinDesign {

struct TavrinHistoryLine {
    using Point = HistoryPoint;

    std::vector<Point> points;  // in time order
    HistoryDate from;           // left end of the window
    HistoryDate to;             // right end of the window (now)
    AdaptiveColor hue;          // the line and its area
    QString label;              // accessibility label
    double maxGap = 0;          // the longest time between neighbours that the line bridges

    std::vector<HistorySegment> segments() const { return historySegments(points, from, to, maxGap); }
};

}  // namespace TavrinDesign
