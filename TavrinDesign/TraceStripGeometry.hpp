#pragma once
// Where everything of a trace strip lies for a given width and height: lanes, the label
// column, the time axis, the step line, event marks, the change line and the live bar.
// Lengths are in points, y grows downwards, lane 0 is at the bottom.

#include "TavrinDesign/TraceRuns.hpp"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace TavrinDesign {

// Below this lane height there is no label column.
inline constexpr double traceLabelMinLaneHeight = 12.0;
// The end of the width kept free for the live bar.
inline constexpr double traceLiveBarRoom = 3.0;

struct TraceStripGeometry {
    double width = 0;
    double height = 0;
    int laneCount = 1;        // at least 1
    double laneHeight = 0;    // height / laneCount
    double labelWidth = 0;    // 0 when there is no label column
    TracePoint from;
    double span = 1;          // seconds, at least 1

    bool hasLabels() const { return laneHeight >= traceLabelMinLaneHeight; }
    // The plot's x of a point in time, pinned to its two ends.
    double x(TracePoint date) const;
    // The vertical centre of a lane, the lane clamped to the ones there are.
    double y(int lane) const;
    int clampedLane(int lane) const;
};

// Estimates the label column from character counts instead of measuring text.
TraceStripGeometry traceStripGeometry(double width, double height, const std::vector<QString>& lanes,
                                      TracePoint from, TracePoint to, double wordSize);
// Sizes the label column (when there is one) to the widest name as measured, `widestName`
// wide, with the same room around it and the same share of the width at most.
void fitLabelColumn(TraceStripGeometry& geometry, double widestName);

// The outline of one run, step by step: a vertical piece at a step's start from the
// previous step's lane to its own, then a horizontal piece at least 1 pt long at its
// lane's centre to its end.
std::vector<QPointF> traceRunOutline(const TraceRun& run, const TraceStripGeometry& geometry);

enum class TraceBandTint { clear, orange, red };

struct TraceLaneBand {
    QRectF rect;
    TraceBandTint tint = TraceBandTint::clear;
    double opacity = 0;

    bool operator==(const TraceLaneBand&) const = default;
};

// One band per lane, across the full width: the bottom lane clear, the middle lanes
// orange growing stronger upwards, the top lane red.
std::vector<TraceLaneBand> traceLaneBands(const TraceStripGeometry& geometry);

// A small triangle pointing towards later time, at x.
std::array<QPointF, 3> traceEventMark(double x, double height);

// The lane the last step stands in, clamped; absent without steps.
std::optional<int> traceCurrentLane(const std::vector<TraceStep>& steps, int laneCount);

// Whether the last step ended at most `freshFor` seconds before `to`.
bool traceIsFresh(const std::vector<TraceStep>& steps, TracePoint to, double freshFor);

// The live bar at the end of the time axis, in the current lane.
QLineF traceLiveBar(const TraceStripGeometry& geometry, int currentLane);

// The dashed line where the current state began; absent when that lies before `from`.
std::optional<QLineF> traceChangeLine(const TraceStripGeometry& geometry, std::optional<TracePoint> change);

// Label of lane i in the column: its box (right-aligned text inside, 8 pt off the plot)
// and its point size.
struct TraceLaneLabel {
    QRectF box;
    double pointSize = 0;
};
TraceLaneLabel traceLaneLabel(const TraceStripGeometry& geometry, int lane, double wordSize);

}  // namespace TavrinDesign
