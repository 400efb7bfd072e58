// The history line's gap rule and geometry.

#include "TavrinDesign/HistoryLineGeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace TavrinDesign {
namespace historySegmentsTest {
namespace {

// Checks how samples are cut into segments and how those segments become positions on a chart.
// historySegments takes the samples, the two ends of the window and the longest gap in seconds
// that still joins two samples. Its segments, together with the mapping from historyLineGeometry,
// are what historyLine, historyArea and historyLiveTick work on. Times are offsets from one fixed
// instant, so no result depends on the clock.
const HistoryDate t0 = HistoryDate{} + std::chrono::seconds(1'800'000'000);

// Takes fractions of a second because the gap cases need 120.5; the cast drops whatever is finer
// than the clock's own tick.
HistoryDate at(double seconds) {
    return t0 + std::chrono::duration_cast<HistoryDate::duration>(std::chrono::duration<double>(seconds));
}

// Keeps only the lengths, so the table below proves where the cuts fall, not which points were
// kept.
std::vector<std::size_t> sizes(const std::vector<HistorySegment>& segments) {
    std::vector<std::size_t> out;
    for (const auto& s : segments) out.push_back(s.size());
    return out;
}

TEST(HistorySegments, GapsAndHoles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<HistoryPoint> points;
        std::vector<std::size_t> expected;
    };
    const std::vector<Case> cases = {
        {"no points", {}, {}},
        {"all outside the window", {{at(-5), 0.5}, {at(700), 0.5}}, {}},
        {"exactly maxGap apart", {{at(0), 0.2}, {at(120), 0.3}}, {2}},
        {"a little more apart", {{at(0), 0.2}, {at(120.5), 0.3}}, {1, 1}},
        {"a hole between close samples", {{at(0), 0.2}, {at(1), std::nullopt}, {at(2), 0.3}}, {1, 1}},
        {"not a number breaks the line", {{at(0), 0.2}, {at(1), nan}, {at(2), 0.3}}, {1, 1}},
        {"infinity breaks the line", {{at(0), 0.2}, {at(1), inf}, {at(2), 0.3}}, {1, 1}},
        {"window ends included", {{at(0), 0.1}, {at(60), 0.2}, {at(600), 0.3}}, {2, 1}},
        {"points outside dropped, order kept", {{at(-30), 0.1}, {at(10), 0.2}, {at(20), 0.3}, {at(601), 0.4}}, {2}},
    };
    // Window ends and gap are both inclusive: samples 120 s apart stay joined, 120.5 s apart do
    // not. In the window ends case 0 and 60 join, but 60 to 600 is 540 s, hence sizes 2 and 1. A
    // missing or non-finite value cuts the line however close its neighbours are.
    for (const auto& c : cases) EXPECT_EQ(sizes(historySegments(c.points, at(0), at(600), 120)), c.expected) << c.name;
}

TEST(HistorySegments, ValuesClampedToTheChart) {
    // A finite value beyond 0 to 1 is moved to the nearer end and keeps its place, so all three
    // samples stay in one segment.
    const auto segments = historySegments({{at(0), 1.7}, {at(1), -0.4}, {at(2), 0.25}}, at(0), at(10), 120);
    ASSERT_EQ(segments.size(), 1u);
    const HistorySegment expected = {{at(0), 1.0}, {at(1), 0.0}, {at(2), 0.25}};
    EXPECT_EQ(segments[0], expected);

    // Here y = 21 − 20 v, and x covers 100 of the 102 units of width.
    const auto g = historyLineGeometry(102, 22, at(0), at(10));
    EXPECT_DOUBLE_EQ(g.y(1), 1);   // top, 1 pt free
    EXPECT_DOUBLE_EQ(g.y(0), 21);  // bottom, 1 pt free
    EXPECT_DOUBLE_EQ(g.x(at(0)), 0);
    EXPECT_DOUBLE_EQ(g.x(at(10)), 100);
    EXPECT_DOUBLE_EQ(g.x(at(5)), 50);
    // A time outside the window is held at the nearer end instead of running off the chart.
    EXPECT_DOUBLE_EQ(g.x(at(-1)), 0);
    EXPECT_DOUBLE_EQ(g.x(at(20)), 100);
}

TEST(HistoryLineGeometry, AreaLineAndLiveTick) {
    const auto g = historyLineGeometry(102, 22, at(0), at(100));
    const HistorySegment segment = {{at(10), 0.5}, {at(50), 1.0}};
    const std::vector<QPointF> line = {{10, 11}, {50, 1}};
    EXPECT_EQ(historyLine(segment, g), line);
    // The area closes at the full height of 22, one below the line's lowest y of 21.
    const std::vector<QPointF> area = {{10, 22}, {10, 11}, {50, 1}, {50, 22}};
    EXPECT_EQ(historyArea(segment, g), area);

    EXPECT_EQ(historyLiveTick({}, g, at(100), 120), std::nullopt);
    // The newest point exactly maxGap before `to` still has its tick.
    const auto tick = historyLiveTick({segment}, g, at(100), 50);
    ASSERT_TRUE(tick.has_value());
    // The newest point is at (50, 1): the tick stands one to its right and reaches 6 each way, so
    // its top at −5 is not cut to the chart.
    EXPECT_EQ(*tick, QLineF(51, -5, 51, 7));
    // The newest point is 50 s old at the window's end, so a gap of 49.9 s already makes it stale.
    EXPECT_EQ(historyLiveTick({segment}, g, at(100), 49.9), std::nullopt);
    // A segment of one point still carries the tick.
    EXPECT_TRUE(historyLiveTick({{{at(99), 0.0}}}, g, at(100), 120).has_value());
    // A window shorter than a second counts as one second.
    EXPECT_DOUBLE_EQ(historyLineGeometry(102, 22, at(0), at(0.2)).span, 1);
    // A window that ends before it starts also gets a span of 1, not a negative one.
    EXPECT_DOUBLE_EQ(historyLineGeometry(102, 22, at(0), at(-3)).span, 1);
}

}  // namespace
}  // namespace TavrinDesign

}  // namespace historySegmentsTest
