// The trace strip's step line: runs, geometry, bands, the live state.

#include "TavrinDesign/TraceStripGeometry.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace TavrinDesign {
namespace traceRunsTest {
namespace {

using namespace std::chrono_literals;

// A fixed instant, so that no result depends on when the tests run.
const TracePoint t0 = TracePoint{} + std::chrono::seconds(1'800'000'000);

// Takes fractions and negative values: at(6.5) is six and a half seconds after t0, at(-1) one
// second before it. The explicit cast is there because chrono does not turn a floating-point
// duration into an integer one by itself.
TracePoint at(double seconds) {
    return t0 + std::chrono::duration_cast<TracePoint::duration>(std::chrono::duration<double>(seconds));
}

TEST(TraceRuns, JoinAndSplitAtTheGap) {
    struct Case {
        const char* name;
        std::vector<TraceStep> steps;
        std::vector<std::size_t> runSizes;
    };
    // The gap runs from the end of one step to the start of the next, and a gap of exactly one
    // second still joins. In the last case the gaps are 0.5, 6 and 0 seconds, so only the middle
    // one splits and two runs of two remain.
    const std::vector<Case> cases = {
        {"no steps", {}, {}},
        {"one step", {{at(0), at(5), 1}}, {1}},
        {"touching", {{at(0), at(5), 0}, {at(5), at(9), 2}}, {2}},
        {"exactly a second apart", {{at(0), at(5), 0}, {at(6), at(9), 1}}, {2}},
        {"a second and a half apart", {{at(0), at(5), 0}, {at(6.5), at(9), 1}}, {1, 1}},
        {"starting before the end", {{at(0), at(5), 0}, {at(3), at(9), 1}}, {2}},
        {"gap in the middle", {{at(0), at(2), 0}, {at(2.5), at(4), 1}, {at(10), at(12), 1}, {at(12), at(14), 3}},
         {2, 2}},
    };
    for (const auto& c : cases) {
        const auto runs = traceRuns(c.steps);
        std::vector<std::size_t> sizes;
        for (const auto& run : runs) sizes.push_back(run.size());
        EXPECT_EQ(sizes, c.runSizes) << c.name;
    }
    // The gap here is 5 − 2 = 3 seconds. The table above compares sizes only; this part checks
    // that the steps themselves arrive in the runs.
    const std::vector<TraceStep> steps = {{at(0), at(2), 0}, {at(5), at(7), 1}};
    const auto runs = traceRuns(steps);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].front(), steps[1]);
}

TEST(TraceStripGeometry, LanesLabelColumnAndTimeAxis) {
    const std::vector<QString> lanes = {"Low", "Normal", "High", "Critical"};
    // 4 lanes of 15 pt: a label column, 8 characters × 11 × 0.6 + 22 = 74.8, under 0.3 × 300.
    auto g = traceStripGeometry(300, 60, lanes, at(0), at(600), 11);
    EXPECT_EQ(g.laneCount, 4);
    EXPECT_DOUBLE_EQ(g.laneHeight, 15);
    EXPECT_NEAR(g.labelWidth, 74.8, 1e-9);
    // The plot starts where the label column ends and stops 3 pt short of the width, at 300 − 3 =
    // 297. Times between are placed linearly, so 300 of 600 seconds falls halfway.
    EXPECT_DOUBLE_EQ(g.x(at(0)), g.labelWidth);
    EXPECT_DOUBLE_EQ(g.x(at(600)), 297);
    EXPECT_DOUBLE_EQ(g.x(at(300)), g.labelWidth + 0.5 * (297 - g.labelWidth));
    EXPECT_DOUBLE_EQ(g.x(at(-50)), g.labelWidth);  // pinned to the plot's ends
    EXPECT_DOUBLE_EQ(g.x(at(5000)), 297);
    // Lanes count upwards while y grows downwards: the centre of lane 0 is 60 − 7.5 = 52.5, that
    // of lane 3 is 60 − 3 × 15 − 7.5 = 7.5.
    EXPECT_DOUBLE_EQ(g.y(0), 52.5);  // lane 0 at the bottom
    EXPECT_DOUBLE_EQ(g.y(3), 7.5);
    EXPECT_DOUBLE_EQ(g.y(-2), 52.5);  // out-of-range lanes clamped
    EXPECT_DOUBLE_EQ(g.y(9), 7.5);

    // The column is capped at 0.3 of the width.
    EXPECT_DOUBLE_EQ(traceStripGeometry(100, 60, lanes, at(0), at(600), 11).labelWidth, 30);
    // Without lane names the estimate counts six characters.
    EXPECT_NEAR(traceStripGeometry(1000, 20, {}, at(0), at(600), 11).labelWidth, 6 * 6.6 + 22, 1e-9);
    // Lanes under 12 pt: no column, the plot spans 0…W − 3.
    g = traceStripGeometry(300, 44, lanes, at(0), at(600), 11);
    // 44 / 4 gives lanes of 11 pt, just under the limit.
    EXPECT_FALSE(g.hasLabels());
    EXPECT_DOUBLE_EQ(g.x(at(0)), 0);
    EXPECT_DOUBLE_EQ(g.x(at(600)), 297);
    // A window shorter than a second counts as one second.
    for (double to : {0.5, 0.0, -30.0}) {
        // The plot is 103 − 3 = 100 pt wide, so with a span of one second half a second lands at
        // 50. The ends 0.0 and -30.0 would otherwise give a zero or a negative span.
        g = traceStripGeometry(103, 44, lanes, at(0), at(to), 11);
        EXPECT_DOUBLE_EQ(g.span, 1) << to;
        EXPECT_DOUBLE_EQ(g.x(at(0.5)), 50) << to;
    }
    // One lane: centred; its band clear.
    g = traceStripGeometry(200, 40, {"Only"}, at(0), at(60), 11);
    // With a single lane of 40 pt the centre is 20, and lane 3 is clamped to that same lane.
    EXPECT_DOUBLE_EQ(g.y(0), 20);
    EXPECT_DOUBLE_EQ(g.y(3), 20);
}

TEST(TraceStripGeometry, RunOutlineStepsAndLaneChanges) {
    const auto g = traceStripGeometry(103, 20, {"a", "b"}, at(0), at(100), 11);  // no labels, 1 pt per second
    ASSERT_FALSE(g.hasLabels());
    const TraceRun run = {{at(10), at(20), 0}, {at(20), at(30), 1}, {at(40), at(40), 1}};
    // The first step gives its start and end. A later step adds three points: its start at the
    // previous lane's height, its start in its own lane, and its end. That makes 2 + 3 + 3 = 8,
    // with the lane change at x = 20 drawn upright and the pause from 30 to 40 bridged level. The
    // step from 40 to 40 is stretched to 41.
    const std::vector<QPointF> expected = {
        {10, 15}, {20, 15}, {20, 15}, {20, 5}, {30, 5}, {40, 5}, {40, 5}, {41, 5},
    };
    EXPECT_EQ(traceRunOutline(run, g), expected);
    // A step that does not end after it starts still shows a 1 pt piece.
    const std::vector<QPointF> single = {{50, 15}, {51, 15}};
    EXPECT_EQ(traceRunOutline({{at(50), at(45), 0}}, g), single);
}

// The bands cover the full width of 200, label column included, and are listed from the bottom
// lane up: the first starts at y = 60, the last at 0.
TEST(TraceStripGeometry, LaneBandsFromClearToRed) {
    const auto four = traceLaneBands(traceStripGeometry(200, 80, {"a", "b", "c", "d"}, at(0), at(1), 11));
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0], (TraceLaneBand{QRectF(0, 60, 200, 20), TraceBandTint::clear, 0}));
    // The lanes between the lowest and the highest are orange, and stronger the higher they lie.
    EXPECT_EQ(four[1].tint, TraceBandTint::orange);
    EXPECT_DOUBLE_EQ(four[1].opacity, 0.07);
    EXPECT_EQ(four[2].tint, TraceBandTint::orange);
    EXPECT_DOUBLE_EQ(four[2].opacity, 0.14);
    EXPECT_EQ(four[3], (TraceLaneBand{QRectF(0, 0, 200, 20), TraceBandTint::red, 0.12}));

    const auto two = traceLaneBands(traceStripGeometry(200, 80, {"a", "b"}, at(0), at(1), 11));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].tint, TraceBandTint::clear);
    // With two lanes there is none between, so the upper one goes straight to red. A lone lane is
    // lowest and highest at once, and clear wins.
    EXPECT_EQ(two[1].tint, TraceBandTint::red);
    const auto one = traceLaneBands(traceStripGeometry(200, 80, {"a"}, at(0), at(1), 11));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].tint, TraceBandTint::clear);
}

TEST(TraceStripGeometry, CurrentLaneFreshnessLiveBarAndChange) {
    EXPECT_EQ(traceCurrentLane({}, 4), std::nullopt);
    EXPECT_EQ(traceCurrentLane({{at(0), at(1), 2}}, 4), 2);
    EXPECT_EQ(traceCurrentLane({{at(0), at(1), -3}}, 4), 0);
    EXPECT_EQ(traceCurrentLane({{at(0), at(1), 7}}, 4), 3);
    // With no lanes at all the answer is 0, not the −1 that clamping to the lane count minus one
    // would give.
    EXPECT_EQ(traceCurrentLane({{at(0), at(1), 7}}, 0), 0);

    EXPECT_FALSE(traceIsFresh({}, at(10), 5));
    EXPECT_TRUE(traceIsFresh({{at(0), at(5), 0}}, at(10), 5));  // exactly freshFor: fresh
    // The last step ended 5.5 seconds ago, over the limit of 5. An end that lies after the
    // present, as in the next case, counts as fresh.
    EXPECT_FALSE(traceIsFresh({{at(0), at(4.5), 0}}, at(10), 5));
    EXPECT_TRUE(traceIsFresh({{at(0), at(20), 0}}, at(10), 5));

    const auto g = traceStripGeometry(200, 80, {"a", "b", "c", "d"}, at(0), at(100), 11);
    // The line is the middle of a 3 pt bar at the right edge, 200 − 1.5 = 198.5, and stays 2 pt
    // clear of its lane above and below: lane 3 covers 0 to 20, so the bar runs from 2 to 18.
    EXPECT_EQ(traceLiveBar(g, 3), QLineF(198.5, 2, 198.5, 18));
    EXPECT_EQ(traceLiveBar(g, 0), QLineF(198.5, 62, 198.5, 78));

    EXPECT_EQ(traceChangeLine(g, std::nullopt), std::nullopt);
    EXPECT_EQ(traceChangeLine(g, at(-1)), std::nullopt);  // before the window: no line
    const auto inside = traceChangeLine(g, at(50));
    ASSERT_TRUE(inside.has_value());
    EXPECT_DOUBLE_EQ(inside->x1(), g.x(at(50)));
    EXPECT_DOUBLE_EQ(inside->y1(), 0);
    EXPECT_DOUBLE_EQ(inside->y2(), 80);
    EXPECT_DOUBLE_EQ(traceChangeLine(g, at(500))->x1(), 197);  // after `to`: pinned to the end

    // A triangle pointing right, centred on x = 40 and reaching 3 pt to either side. It is 7 pt
    // tall and ends 2 pt above the strip's bottom edge, 80 − 2 = 78.
    const auto mark = traceEventMark(40, 80);
    EXPECT_EQ(mark[0], QPointF(37, 71));
    EXPECT_EQ(mark[1], QPointF(43, 74.5));
    EXPECT_EQ(mark[2], QPointF(37, 78));
}

TEST(TraceStripGeometry, LaneLabelBoxes) {
    const auto g = traceStripGeometry(300, 60, {"Low", "Normal", "High", "Critical"}, at(0), at(60), 11);
    const auto top = traceLaneLabel(g, 3, 11);
    EXPECT_EQ(top.box, QRectF(8, 0, g.labelWidth - 16, 15));  // inset from the leading edge
    EXPECT_DOUBLE_EQ(top.pointSize, 11);
    EXPECT_EQ(traceLaneLabel(g, 0, 11).box.top(), 45);
    // 52 / 4 gives lanes of 13 pt, so names may be at most 11 pt high: a wish for 11 is met, one
    // for 12 is cut down.
    const auto tight = traceStripGeometry(300, 52, {"a", "b", "c", "d"}, at(0), at(60), 11);
    EXPECT_DOUBLE_EQ(traceLaneLabel(tight, 0, 11).pointSize, 11);
    EXPECT_DOUBLE_EQ(traceLaneLabel(tight, 0, 12).pointSize, 11);  // h − 2
}

}  // namespace
}  // namespace TavrinDesign

}  // namespace traceRunsTest
