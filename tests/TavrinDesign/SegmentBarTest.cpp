// The segment bar: how many segments a fraction fills, which one stands out, and the
// palette's colours inside the drawn segments in light and dark windows.

#include "Appearances.hpp"
#include "Renders.hpp"

#include "TavrinDesign/Contrast.hpp"
#include "TavrinDesign/Palette.hpp"
#include "TavrinDesign/SegmentBar.hpp"

#include <QAccessible>

#include <gtest/gtest.h>

namespace {

using namespace TavrinDesign;
using namespace TavrinDesignTest;
namespace Palette = TavrinTokens::Palette;

// Follows a value from its fraction to a count of filled segments, from there to a role for each
// segment, and finally to painted colours. The helper functions are tested by themselves first,
// and the pixel tests then use the tested rectangles to find the middle of a segment, so a wrong
// layout shows up in the geometry test too. Colours are resolved for the palette the bar was
// given, as the same role differs between light and dark.
TEST(SegmentFill, TheFilledCountRoundsHalvesUp) {
    struct Case {
        double fraction;
        int count;
        int filled;
    };
    // The fraction times the count is rounded to the nearest whole, with halves going up: 0.45 of
    // 10 is 4.5 and fills 5, 0.949 of 10 is 9.49 and fills 9. A small fraction may fill nothing,
    // as 0.04 of 10 is 0.4, and a bar can be full before its measure is, from 0.95 on.
    const Case cases[] = {
        {0.42, 10, 4}, {0.45, 10, 5}, {0.04, 10, 0}, {0.05, 10, 1}, {1.0, 10, 10}, {0.0, 10, 0},
        {0.949, 10, 9}, {0.95, 10, 10}, {0.025, 20, 1}, {0.024, 20, 0}, {0.5, 2, 1}, {0.25, 2, 1}, {0.24, 2, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(filledSegments(c.fraction, c.count), c.filled) << c.fraction << " of " << c.count;
}

TEST(SegmentFill, TheFillOfAMeasureAtTheRoundingBoundaries) {
    struct Case {
        double value;
        int filled;
    };
    // Values in 0 to 100 on ten segments: the boundary lies at every 5 past a multiple of 10.
    const Case cases[] = {{42, 4}, {45, 5}, {44.99, 4}, {4, 0}, {5, 1}, {95, 10}, {94.9, 9}, {150, 10}, {-5, 0}};
    // The values 150 and -5 lie outside the range and are held at its ends, giving 10 and 0
    // instead of a count beyond the bar.
    for (const auto& c : cases) {
        const TavrinSegmentBar bar("CPU", TavrinMeasure(c.value, {0, 100}), 10, Palette::grey);
        EXPECT_EQ(bar.filled(), c.filled) << c.value;
    }
}

// With 4 filled, the indexes 0 to 2 take the hue, 3 is amber and the rest are track. A single
// filled segment is amber at once, with no hue before it. With none filled there is no last one,
// so index 0 must stay track.
TEST(SegmentFill, TheLastFilledSegmentIsAmber) {
    const int filled = 4;
    const SegmentFill expected[] = {SegmentFill::hue,   SegmentFill::hue,   SegmentFill::hue,
                                    SegmentFill::amber, SegmentFill::track, SegmentFill::track};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(segmentFill(i, filled), expected[i]) << i;
    EXPECT_EQ(segmentFill(0, 1), SegmentFill::amber);
    EXPECT_EQ(segmentFill(0, 0), SegmentFill::track);
}

TEST(SegmentFill, SegmentsShareTheRowTwoApart) {
    // Nine gaps of 2 take 18 of the 98, which leaves 8 for each of the ten segments. A segment
    // therefore starts every 10, and the last one ends exactly at 98 with no gap after it.
    const auto rects = segmentRects(QRectF(0, 0, 98, 10), 10);
    ASSERT_EQ(rects.size(), 10U);
    EXPECT_DOUBLE_EQ(rects[0].left(), 0);
    EXPECT_DOUBLE_EQ(rects[0].width(), 8);
    EXPECT_DOUBLE_EQ(rects[1].left(), 10);
    EXPECT_DOUBLE_EQ(rects[9].right(), 98);
}

// Requests below 2, zero and negative ones included, are raised to 2, so dividing the row never
// meets a count of zero. Larger requests are kept.
TEST(SegmentBar, ABarHasAtLeastTwoSegments) {
    for (const int requested : {1, 0, -3, 2}) {
        EXPECT_EQ(TavrinSegmentBar("CPU", TavrinMeasure(1, {0, 2}), requested, Palette::grey).count(), 2);
    }
    EXPECT_EQ(TavrinSegmentBar("CPU", TavrinMeasure(1, {0, 2}), 12, Palette::grey).count(), 12);
}

TEST(SegmentBar, TheRowIsEightToTenHigh) {
    TavrinSegmentBar bar("CPU", TavrinMeasure(1, {0, 2}), 10, Palette::grey);
    EXPECT_EQ(bar.minimumHeight(), 8);
    EXPECT_EQ(bar.maximumHeight(), 10);
    // Qt bounds a resize by the widget's minimum and maximum, so the requested 40 ends at 10.
    bar.resize(100, 40);
    EXPECT_EQ(bar.height(), 10);
}

// The bar fills from the leading edge: from the right in a right-to-left window.
TEST(SegmentBar, SegmentsArePaintedInThePalettesColoursInLightAndDarkFromTheLeadingEdge) {
    // A hue of its own so that the three roles can be told apart.
    const AdaptiveColor hue{0.2, 0.4, 0.9, 0.1, 0.3, 0.8};
    // The value 42 of 100 fills 4 of 10 segments: three in the hue, the fourth amber, six track.
    TavrinSegmentBar bar("CPU", TavrinMeasure(42, {0, 100}, QStringLiteral("%")), 10, hue);
    const std::pair<Qt::LayoutDirection, QPalette> looks[] = {{Qt::LeftToRight, lightPalette()},
                                                              {Qt::LeftToRight, darkPalette()},
                                                              {Qt::RightToLeft, lightPalette()},
                                                              {Qt::RightToLeft, darkPalette()}};
    for (const auto& [direction, palette] : looks) {
        bar.setLayoutDirection(direction);
        bar.setPalette(palette);
        const QImage image = render(bar, {198, 10});
        // Ten segments of 18 and nine gaps of 2 make 198, so the centres fall at 9, 29, 49 and so
        // on, well away from any edge.
        const auto rects = segmentRects(QRectF(0, 0, 198, 10), 10);
        for (int i = 0; i < 10; ++i) {
            QPoint centre = rects[std::size_t(i)].center().toPoint();
            // The rectangles run from left to right, so the test mirrors the column itself. The
            // last column is 197, which turns the first segment's centre from 9 into 188.
            if (direction == Qt::RightToLeft) centre.setX(197 - centre.x());
            const QColor expected = i < 3    ? hue.resolved(palette)
                                    : i == 3 ? Palette::amber.resolved(palette)
                                             : Palette::track.resolved(palette);
            EXPECT_TRUE(sameColour(image.pixelColor(centre), expected))
                << "segment " << i << " is " << image.pixelColor(centre).name().toStdString() << ", not "
                << expected.name().toStdString();
        }
    }
}

// Two free slots of two: the empty boxes stand out from the window by a control edge's
// contrast in light and dark, not grey on grey; their middle keeps the track's colour.
TEST(SegmentBar, EmptySegmentsHaveAnEdgeThatStandsOutFromTheWindow) {
    for (const QPalette& palette : {lightPalette(), darkPalette()}) {
        // The value 0 fills nothing, so both boxes are painted as track and no hue or amber can
        // supply the contrast.
        TavrinSegmentBar bar("Slots", TavrinMeasure(0, {0, 2}), 2, Palette::grey);
        bar.setPalette(palette);
        const QImage image = render(bar, {40, 10});
        const QColor window = palette.color(QPalette::Window);
        // Two boxes of 19 with a gap of 2 fill the width of 40: the first spans 0 to 19, the
        // second 21 to 40.
        const auto rects = segmentRects(QRectF(0, 0, 40, 10), 2);
        for (const QRectF& box : rects) {
            const QPoint centre = box.center().toPoint();
            EXPECT_TRUE(sameColour(image.pixelColor(centre), Palette::track.resolved(palette)));
            // The middle of the box's top and leading edges.
            for (const QPoint edge : {QPoint(centre.x(), int(box.top())), QPoint(int(box.left()), centre.y())}) {
                // Measured against the window around the bar and not against the track inside the
                // box, since the edge has to mark the box off from its surroundings.
                const double ratio = contrastRatio(image.pixelColor(edge), window);
                EXPECT_GE(ratio, edgeContrast) << edge.x() << "," << edge.y() << " "
                                               << image.pixelColor(edge).name().toStdString() << " on "
                                               << window.name().toStdString();
            }
        }
    }
}

TEST(SegmentBar, AChangeOfTheWindowsPaletteRecoloursTheBar) {
    QWidget window;
    window.setPalette(lightPalette());
    // The window owns the bar as its parent, so nothing deletes it here. The bar gets no palette
    // of its own and has to take the window's, which is what the later change relies on.
    auto* bar = new TavrinSegmentBar("CPU", TavrinMeasure(100, {0, 100}), 4, Palette::grey, &window);
    bar->setGeometry(0, 0, 80, 10);
    const QImage light = render(window, {80, 10});
    // Four segments of 18.5 with gaps of 2 put the last one at 61.5 to 80. Column 70 lies inside
    // it, and as the bar is full this last segment is amber, while column 10 lies in the first.
    EXPECT_TRUE(sameColour(light.pixelColor(70, 5), Palette::amber.resolved(Appearance::light)));
    window.setPalette(darkPalette());
    const QImage dark = render(window, {80, 10});
    EXPECT_TRUE(sameColour(dark.pixelColor(70, 5), Palette::amber.resolved(Appearance::dark)));
    EXPECT_TRUE(sameColour(dark.pixelColor(10, 5), Palette::grey.resolved(Appearance::dark)));
}

TEST(SegmentBar, AssistiveTechnologiesReadTheLabelAndTheMeasure) {
    const DefaultLocale locale(english());
    TavrinSegmentBar bar("Memory", TavrinMeasure(42, {0, 100}, QStringLiteral("%")), 10, Palette::grey);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&bar);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "Memory");
    // The unit follows both the value and the range's upper end, and the range is part of the text
    // because a bare 42 would not tell how full the bar is.
    EXPECT_EQ(element->text(QAccessible::Value), "42 %, scale 0 to 100 %");
    EXPECT_EQ(element->childCount(), 0);
}

}  // namespace
