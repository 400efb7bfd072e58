// The dial's radii, angles and stroke widths.

#include "TavrinDesign/DialGeometry.hpp"
#include "TavrinDesign/DialShapes.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace TavrinDesign {
namespace {

double radius(QPointF centre, QPointF p) { return std::hypot(p.x() - centre.x(), p.y() - centre.y()); }
// The angle of p in degrees from 0 up to 360. Since y grows downwards in Qt, it counts clockwise
// from the right: a point straight above the centre gives -90 from atan2 and becomes 270.
double degrees(QPointF centre, QPointF p) {
    double d = std::atan2(p.y() - centre.y(), p.x() - centre.x()) / 0.017453292519943295;
    return d < 0 ? d + 360 : d;
}

TEST(DialGeometry, SquareRingAndStrokeWidths) {
    // The shorter side sets the square: 200 of 300 × 200, with the spare 100 split into 50 on each
    // side. The arc's rectangle is inset by half the ring, 10, so that the stroke's outer edge
    // meets the square.
    const auto g = dialGeometry(QSizeF(300, 200));
    EXPECT_EQ(g.square, QRectF(50, 0, 200, 200));
    EXPECT_DOUBLE_EQ(g.ring, 20);
    EXPECT_DOUBLE_EQ(g.tickWidth, 1.25);
    EXPECT_DOUBLE_EQ(g.markerWidth, 7);
    EXPECT_DOUBLE_EQ(g.markerLength, 34);
    EXPECT_DOUBLE_EQ(g.endsInset, 40);
    EXPECT_EQ(g.arcRect, QRectF(60, 10, 180, 180));
    EXPECT_EQ(g.ticksRect, QRectF(88, 38, 124, 124));

    struct Case {
        double side, tickWidth, markerWidth;
    };
    // Widths shrink with the side down to a floor. The marker is 0.035 of it, so 160 gives 5.6,
    // while 40 would give 1.4 and is held at 2. Ticks reach their floor of 0.75 at 120.
    for (const auto& c : {Case{160, 1, 5.6}, Case{120, 0.75, 4.2}, Case{80, 0.75, 2.8}, Case{57.14, 0.75, 2.0},
                          Case{40, 0.75, 2.0}}) {
        const auto small = dialGeometry(QSizeF(c.side, c.side + 10));
        EXPECT_NEAR(small.tickWidth, c.tickWidth, 1e-3) << c.side;
        EXPECT_NEAR(small.markerWidth, c.markerWidth, 1e-3) << c.side;
    }
}

TEST(DialGeometry, RadiiAsSharesOfTheSide) {
    const double s = 200;
    const auto g = dialGeometry(QSizeF(s, s));
    const QPointF c = g.square.center();
    // Track and value band from 0.40 to 0.50 of s.
    EXPECT_DOUBLE_EQ((g.arcRect.width() / 2 - g.ring / 2) / s, 0.40);
    // The stroke lies half on each side of the arc's line: 90 ± 10 on a side of 200.
    EXPECT_DOUBLE_EQ((g.arcRect.width() / 2 + g.ring / 2) / s, 0.50);
    // Ticks from 0.2883 (short) or 0.2666 (long) to 0.31.
    const auto ticks = DialTicks{270}.outline(g.ticksRect);
    // 270 degrees in steps of 5.4 make 50 gaps, hence 51 ticks with both ends.
    ASSERT_EQ(ticks.size(), 51u);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_NEAR(radius(c, ticks[i].p1()) / s, i % 5 == 0 ? 0.2666 : 0.2883, 1e-4) << i;
        EXPECT_NEAR(radius(c, ticks[i].p2()) / s, 0.31, 1e-9) << i;
    }
    // Marker from 0.33 to 0.50.
    const auto marker = DialMarker{0.3, 270, g.markerLength}.outline(g.square);
    // The first point is the inner end: 100 - 34 leaves 66, which is 0.33 of 200.
    EXPECT_NEAR(radius(c, marker.p1()) / s, 0.33, 1e-9);
    EXPECT_NEAR(radius(c, marker.p2()) / s, 0.50, 1e-9);
}

TEST(DialGeometry, AnglesOfTicksMarkerAndArc) {
    const auto g = dialGeometry(QSizeF(200, 200));
    const QPointF c = g.square.center();
    const auto ticks = DialTicks{270}.outline(g.ticksRect);
    EXPECT_NEAR(degrees(c, ticks.front().p2()), 135, 1e-9);
    EXPECT_NEAR(degrees(c, ticks[25].p2()), 270, 1e-9);
    // The last tick is at 135 + 270 = 405 degrees, which the measured angle wraps to 45.
    EXPECT_NEAR(degrees(c, ticks.back().p2()), 45, 1e-9);
    EXPECT_NEAR(degrees(c, ticks[1].p2()), 135 + 5.4, 1e-9);

    struct Case {
        double fraction, markerDegrees, qtSpan;
    };
    for (const auto& k : {Case{0, 135, 0}, Case{0.5, 270, -135}, Case{1, 405, -270}}) {
        DialMarker marker{k.fraction, 270, 34};
        // The marker's own angle is not wrapped and runs to 405, so only the angle measured from
        // its outline needs fmod. Qt's span is negative because the dial fills clockwise.
        EXPECT_DOUBLE_EQ(marker.degrees(), k.markerDegrees) << k.fraction;
        EXPECT_NEAR(degrees(c, marker.outline(g.square).p2()), std::fmod(k.markerDegrees, 360), 1e-9) << k.fraction;
        EXPECT_DOUBLE_EQ(g.arcSpanQt(k.fraction), k.qtSpan) << k.fraction;
    }
    // The arc starts at the lower left, in Qt's counter-clockwise degrees.
    EXPECT_DOUBLE_EQ(g.arcStartQt(), -135);
    // The marker's animatable value is its fraction alone.
    DialMarker marker{0.2, 270, 10};
    EXPECT_DOUBLE_EQ(marker.animatableData(), 0.2);
    marker.setAnimatableData(0.7);
    EXPECT_DOUBLE_EQ(marker.fraction, 0.7);
    // Animating must leave the length as it was.
    EXPECT_DOUBLE_EQ(marker.length, 10);
}

}  // namespace
}  // namespace TavrinDesign
