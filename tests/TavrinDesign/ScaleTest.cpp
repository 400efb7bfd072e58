// The scale: its ruler's geometry, the band, the marker's colour in light and dark,
// mirroring in a right-to-left window, and what assistive technologies read.

#include "Appearances.hpp"
#include "Renders.hpp"

#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/RulerDrawing.hpp"
#include "TavrinDesign/Scale.hpp"

#include <QAccessible>

#include <gtest/gtest.h>

#include <limits>

namespace scaleTest {
namespace {

using namespace TavrinDesign;
using namespace TavrinDesignTest;
namespace Palette = TavrinTokens::Palette;

// Tests the scale in layers: the ruler's geometry as plain numbers, the conversion of a band into
// fractions, then the painted widget, its motion and its accessible text. A measure's value
// becomes a fraction of its range, and that fraction times the ruler's width gives a position,
// which is why most cases use the range 0 to 100. The pixel tests look at columns worked out from
// the same fractions, mirrored by hand for a right-to-left window. Tests that read or paint
// numbers as text set a default locale first, because the expected text depends on it.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(RulerDrawing, TheRulerOf22PointsHasItsBaseLineTicksAndMarker) {
    const RulerDrawing drawing = rulerDrawing({200, 22}, 0.5, std::pair{0.2, 0.4});
    EXPECT_DOUBLE_EQ(drawing.base, 15.84);
    // Fifty gaps of 4 across a width of 200 need 51 ticks, one at either end.
    ASSERT_EQ(drawing.ticks.size(), 51U);
    EXPECT_DOUBLE_EQ(drawing.ticks[0].y1(), 6.6);
    EXPECT_DOUBLE_EQ(drawing.ticks[1].y1(), 11.44);
    EXPECT_DOUBLE_EQ(drawing.ticks[5].y1(), 6.6);
    EXPECT_DOUBLE_EQ(drawing.ticks[50].x1(), 200);
    EXPECT_DOUBLE_EQ(drawing.ticks[50].y2(), 15.84);
    // Long ticks begin at 6.6 and short ones at 11.44, so a limit of 7 separates them. Every fifth
    // tick is long, from index 0 to 50, which makes 11.
    int longTicks = 0;
    for (const QLineF& tick : drawing.ticks) longTicks += tick.y1() < 7 ? 1 : 0;
    EXPECT_EQ(longTicks, 11);
    EXPECT_EQ(drawing.baseLine, QLineF(0, 15.84, 200, 15.84));
    ASSERT_TRUE(drawing.band);
    // The fractions 0.2 and 0.4 of 200 give the edges 40 and 80. Vertically the band reaches 3 to
    // either side of the base line at 15.84.
    EXPECT_DOUBLE_EQ(drawing.band->left(), 40);
    EXPECT_DOUBLE_EQ(drawing.band->right(), 80);
    EXPECT_DOUBLE_EQ(drawing.band->top(), 12.84);
    EXPECT_DOUBLE_EQ(drawing.band->bottom(), 18.84);
    const QRectF marker = drawing.marker.boundingRect();
    // The marker's first point lies at its fraction, 0.5 of 200. Its shape starts 1 below the base
    // line and ends at the ruler's lower edge, so it does not touch the ticks.
    EXPECT_DOUBLE_EQ(drawing.marker[0].x(), 100);
    EXPECT_DOUBLE_EQ(marker.top(), 16.84);
    EXPECT_DOUBLE_EQ(marker.bottom(), 22);
    EXPECT_DOUBLE_EQ(marker.width(), 10);
}

TEST(RulerDrawing, ABandIsDrawnOnlyWhenItRunsForwards) {
    const TavrinMeasure measure(50, {0, 100});
    struct Case {
        const char* name;
        std::optional<ClosedRange> band;
        std::optional<std::pair<double, double>> fractions;
    };
    // A bound outside the range is clamped, so -50 to 150 becomes 0 to 1, and a lower bound that
    // is not a number counts as the start. An infinite upper bound is not clamped to 1 but drops
    // the band, as does a band with no length.
    const Case cases[] = {
        {"forwards", ClosedRange{20, 40}, std::pair{0.2, 0.4}},
        {"reversed", ClosedRange{40, 20}, std::nullopt},
        {"empty", ClosedRange{30, 30}, std::nullopt},
        {"absent", std::nullopt, std::nullopt},
        {"beyond the range", ClosedRange{-50, 150}, std::pair{0.0, 1.0}},
        {"lower not finite", ClosedRange{nan, 40}, std::pair{0.0, 0.4}},
        {"upper infinite", ClosedRange{20, inf}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fractions = bandFractions(measure, c.band);
        ASSERT_EQ(fractions.has_value(), c.fractions.has_value());
        // Both sides are known to agree here, so a missing result was expected and there is
        // nothing to compare.
        if (!fractions) continue;
        EXPECT_DOUBLE_EQ(fractions->first, c.fractions->first);
        EXPECT_DOUBLE_EQ(fractions->second, c.fractions->second);
    }
}

// The middle of the marker's lower part, where only amber is painted.
QPoint markerInside(double fraction, int width) { return {int(fraction * width), 20}; }

TEST(Scale, TheMarkerIsAmberAndMirroredInARightToLeftWindow) {
    // The value 20 puts the marker at 0.2, which mirrors to 0.8. The band from 0.5 to 0.7 mirrors
    // to 0.3 to 0.5, so it covers neither of the two probed columns.
    TavrinScale scale("CPU", TavrinMeasure(20, {0, 100}), ClosedRange{50, 70}, Palette::grey, false);
    scale.setAutoFillBackground(true);
    for (const QPalette& palette : {lightPalette(), darkPalette()}) {
        scale.setPalette(palette);
        scale.setLayoutDirection(Qt::LeftToRight);
        QImage image = render(scale, {200, 22});
        EXPECT_EQ(image.height(), 22);
        EXPECT_TRUE(sameColour(image.pixelColor(markerInside(0.2, 200)), Palette::amber.resolved(palette)));
        // The tolerance of 40 makes this check stricter: the pixel has to differ from amber by
        // more than 40 in at least one channel, so a faint trace of the marker fails too.
        EXPECT_FALSE(sameColour(image.pixelColor(markerInside(0.8, 200)), Palette::amber.resolved(palette), 40));

        scale.setLayoutDirection(Qt::RightToLeft);
        image = render(scale, {200, 22});
        EXPECT_TRUE(sameColour(image.pixelColor(markerInside(0.8, 200)), Palette::amber.resolved(palette)));
        EXPECT_FALSE(sameColour(image.pixelColor(markerInside(0.2, 200)), Palette::amber.resolved(palette), 40));
        // The long tick at the start of the ruler stands at the right.
        EXPECT_TRUE(sameColour(image.pixelColor(199, 8), Palette::grey.resolved(palette), 60));
    }
}

bool ink(QColor c) { return c.red() < 150; }

TEST(Scale, TheBoundsAreWrittenUnderTheRulerAndFollowTheWritingDirection) {
    // Stays in force until the test ends, so the bounds are written in English form in both
    // directions.
    const DefaultLocale locale(english());
    TavrinScale scale("Heat", TavrinMeasure(40, {0, 100}, QStringLiteral("WWWWWWWW")), std::nullopt,
                      Palette::grey, true);
    scale.setPalette(lightPalette());
    scale.setAutoFillBackground(true);
    EXPECT_GT(scale.sizeHint().height(), 24);
    const int height = scale.sizeHint().height();
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        scale.setLayoutDirection(direction);
        const QImage image = render(scale, {300, height});
        // The wide upper text ("100 WWWWWWWW") stands at the trailing edge.
        const InkSpan ends = inkSpan(image, 24, height, ink);
        ASSERT_FALSE(ends.empty());
        EXPECT_LE(ends.left, 2);
        EXPECT_GE(ends.right, 296);
        // Columns 50 to 99 are free when the short lower bound stands at the left, and covered
        // when the wide upper one does. This tells the directions apart, which the outer edges
        // cannot, since text reaches both of them either way.
        const InkSpan middleLeft = inkSpan(image.copy(50, 0, 50, height), 24, height, ink);
        EXPECT_EQ(middleLeft.empty(), direction == Qt::LeftToRight);
    }
    TavrinScale bare("Heat", TavrinMeasure(40, {0, 100}), std::nullopt, Palette::grey, false);
    EXPECT_EQ(bare.sizeHint().height(), 22);
}

TEST(Scale, ANewMeasureMovesTheMarker) {
    TavrinScale scale("CPU", TavrinMeasure(20, {0, 100}), std::nullopt, Palette::grey, false);
    EXPECT_EQ(scale.motion().frame().incoming.fraction, 0.2);
    scale.setMeasure(TavrinMeasure(70, {0, 100}));
    EXPECT_TRUE(scale.motion().isMoving());
    EXPECT_EQ(scale.motion().fraction(), 0.7);
    EXPECT_EQ(scale.measure().value(), 70);
}

// The frame carries both rulers at their final places, 0.2 going and 0.7 coming, with no position
// in between. Reduced motion is set before the new measure, because that is the change it has to
// govern.
TEST(Scale, WithReducedMotionTheOldAndTheNewRulerCrossFade) {
    TavrinScale scale("CPU", TavrinMeasure(20, {0, 100}), std::nullopt, Palette::grey, false);
    scale.motion().setReduceMotion(true);
    scale.setMeasure(TavrinMeasure(70, {0, 100}));
    const ValueMotionFrame frame = scale.motion().frame();
    ASSERT_TRUE(frame.outgoing);
    EXPECT_EQ(frame.outgoing->fraction, 0.2);
    EXPECT_EQ(frame.incoming.fraction, 0.7);
}

TEST(Scale, AssistiveTechnologiesReadTheLabelAndTheMeasure) {
    // The decimal comma in "42,5" depends on this locale. It must be in place before the value is
    // read.
    const DefaultLocale locale(russian());
    TavrinScale scale(QString::fromUtf8("Нагрев"), TavrinMeasure(42.5, {0, 100}, QString::fromUtf8("°")),
                      std::nullopt, Palette::grey, true);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&scale);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QString::fromUtf8("Нагрев"));
    EXPECT_EQ(element->text(QAccessible::Value), QString::fromUtf8("42,5 °, шкала от 0 до 100 °"));
    EXPECT_EQ(element->childCount(), 0);
}

}  // namespace

}  // namespace scaleTest
