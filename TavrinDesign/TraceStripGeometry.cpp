/*
 * Computes the strip's layout as plain values, with no painting. traceStripGeometry fills the
 * struct that most of the other functions read. fitLabelColumn may then replace the estimated
 * label column with a measured one; this has to happen before positions are taken, because x()
 * starts the plot at labelWidth.
 */
#include "TavrinDesign/TraceStripGeometry.hpp"

#include <QList>

#include <algorithm>

namespace TavrinDesign {
namespace {

// The estimated width of one character, as a share of the word size, and the room
// around the longest name; the names keep an inset from the strip's leading edge.
constexpr double characterShare = 0.6;
constexpr double labelInset = 8.0;
// Of these 22 points, 8 are the inset and 8 the gap to the plot, so an uncapped label box is 6
// wider than the name.
constexpr double labelPadding = 14.0 + labelInset;
constexpr double labelMaxShare = 0.3;
constexpr double labelGap = 8.0;
// The character count estimated when there are no lane names.
constexpr int emptyLanesCharacters = 6;

}  // namespace

// With a width of 300 and a label column of 60, the plot runs from 60 to 297, and a time halfway
// through the window lands at 178.5.
double TraceStripGeometry::x(TracePoint date) const {
    const double f = std::clamp(traceSeconds(from, date) / span, 0.0, 1.0);
    return labelWidth + f * (width - labelWidth - traceLiveBarRoom);
}

int TraceStripGeometry::clampedLane(int lane) const {
    if (laneCount < 2) return 0;
    return std::clamp(lane, 0, laneCount - 1);
}

// Four lanes in a height of 80 have their centres at 70, 50, 30 and 10, from lane 0 up.
double TraceStripGeometry::y(int lane) const {
    return height - (clampedLane(lane) + 0.5) * laneHeight;
}

TraceStripGeometry traceStripGeometry(double width, double height, const std::vector<QString>& lanes,
                                      TracePoint from, TracePoint to, double wordSize) {
    TraceStripGeometry g;
    g.width = width;
    g.height = height;
    g.laneCount = std::max<int>(1, static_cast<int>(lanes.size()));
    g.laneHeight = height / g.laneCount;
    g.from = from;
    // The lower bound keeps x() from dividing by zero when the window is empty or reversed.
    g.span = std::max(1.0, traceSeconds(from, to));
    // hasLabels() reads laneHeight, so that must be set by now.
    if (g.hasLabels()) {
        qsizetype characters = lanes.empty() ? emptyLanesCharacters : 0;
        // Counts code points, so a character stored as a surrogate pair counts once.
        for (const auto& name : lanes) characters = std::max(characters, name.toUcs4().size());
        const double estimate = static_cast<double>(characters) * wordSize * characterShare + labelPadding;
        // Eight characters at word size 11 estimate 52.8 + 22 = 74.8; a strip 200 wide caps that
        // at 60.
        g.labelWidth = std::min(labelMaxShare * width, estimate);
    }
    return g;
}

void fitLabelColumn(TraceStripGeometry& g, double widestName) {
    if (g.hasLabels()) g.labelWidth = std::min(labelMaxShare * g.width, widestName + labelPadding);
}

std::vector<QPointF> traceRunOutline(const TraceRun& run, const TraceStripGeometry& g) {
    std::vector<QPointF> outline;
    if (run.empty()) return outline;
    outline.emplace_back(g.x(run.front().start), g.y(run.front().lane));
    for (std::size_t i = 0; i < run.size(); ++i) {
        const double start = g.x(run[i].start);
        if (i > 0) {
            outline.emplace_back(start, g.y(run[i - 1].lane));
            outline.emplace_back(start, g.y(run[i].lane));
        }
        // Keeps a step visible when it is very short, or when x() pins both its ends to the same
        // edge of the window.
        outline.emplace_back(std::max(g.x(run[i].end), start + 1), g.y(run[i].lane));
    }
    return outline;
}

std::vector<TraceLaneBand> traceLaneBands(const TraceStripGeometry& g) {
    constexpr double orangeStep = 0.07;
    constexpr double topOpacity = 0.12;
    std::vector<TraceLaneBand> bands;
    for (int i = 0; i < g.laneCount; ++i) {
        TraceLaneBand band;
        band.rect = QRectF(0, g.height - g.laneHeight * (i + 1), g.width, g.laneHeight);
        // Tested before the top lane, so a single lane is clear and not red. Four lanes get the
        // opacities 0, 0.07, 0.14 and 0.12.
        if (i == 0) {
            band.tint = TraceBandTint::clear;
        } else if (i == g.laneCount - 1) {
            band.tint = TraceBandTint::red;
            band.opacity = topOpacity;
        } else {
            band.tint = TraceBandTint::orange;
            band.opacity = orangeStep * i;
        }
        bands.push_back(band);
    }
    return bands;
}

std::array<QPointF, 3> traceEventMark(double x, double height) {
    return {QPointF(x - 3, height - 9), QPointF(x + 3, height - 5.5), QPointF(x - 3, height - 2)};
}

std::optional<int> traceCurrentLane(const std::vector<TraceStep>& steps, int laneCount) {
    if (steps.empty()) return std::nullopt;
    return std::min(std::max(steps.back().lane, 0), std::max(laneCount - 1, 0));
}

bool traceIsFresh(const std::vector<TraceStep>& steps, TracePoint to, double freshFor) {
    if (steps.empty()) return false;
    // An end later than `to` gives a negative age, which counts as fresh for any `freshFor` from
    // zero up.
    return traceSeconds(steps.back().end, to) <= freshFor;
}

QLineF traceLiveBar(const TraceStripGeometry& g, int currentLane) {
    const double x = g.width - traceLiveBarRoom / 2;
    const double centre = g.y(currentLane);
    return QLineF(x, centre - g.laneHeight / 2 + 2, x, centre + g.laneHeight / 2 - 2);
}

std::optional<QLineF> traceChangeLine(const TraceStripGeometry& g, std::optional<TracePoint> change) {
    if (!change || *change < g.from) return std::nullopt;
    // A change after the window's end is pinned to the right end of the plot by x(); only one
    // before the start is dropped.
    const double x = g.x(*change);
    return QLineF(x, 0, x, g.height);
}

// Unlike y(), this does not clamp `lane`, so callers pass one from 0 to laneCount - 1.
TraceLaneLabel traceLaneLabel(const TraceStripGeometry& g, int lane, double wordSize) {
    TraceLaneLabel label;
    const double top = g.height - g.laneHeight * (lane + 1);
    label.box = QRectF(labelInset, top, std::max(0.0, g.labelWidth - labelGap - labelInset), g.laneHeight);
    // Low lanes shrink the text to stay within their height: a lane of 12 allows at most 10.
    label.pointSize = std::min(wordSize, g.laneHeight - 2);
    return label;
}

}  // namespace TavrinDesign
