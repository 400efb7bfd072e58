// The dial drawn: its palette colours in light and dark, its bound texts, its one
// accessible element, and that it is never mirrored.

#include "PixelProbe.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Dial.hpp"
#include "TavrinDesign/Palette.hpp"

#include <QAccessible>
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace TavrinDesign {
namespace dialViewTest {
namespace {

using TavrinDesignTest::nameOf;
using TavrinDesignTest::pixelIs;
using TavrinDesignTest::render;
namespace Palette = TavrinTokens::Palette;

const AdaptiveColor hue = TavrinTokens::accent(TavrinTokens::App::kelvane);

std::unique_ptr<TavrinDial> makeDial(double value, bool showsEnds = false) {
    return std::make_unique<TavrinDial>("CPU", TavrinMeasure(value, {0, 100}, QString("%")), hue, showsEnds,
                                        [] { return new QLabel("23 %"); });
}

TEST(DialView, FilledAreasShowThePaletteInLightAndDark) {
    // A 400-point dial: centre (200, 200), the ring from 160 to 200 out, ticks 2.5 wide.
    auto dial = makeDial(25);  // the value arc and marker end at 202.5 degrees, on the left
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(nameOf(appearance));
        const QImage image =
            render(*dial, appearance, QSize(400, 400));
        EXPECT_TRUE(pixelIs(image, 200, 20, Palette::track.resolved(appearance)));    // top of the track
        EXPECT_TRUE(pixelIs(image, 380, 200, Palette::track.resolved(appearance)));   // right of the track
        EXPECT_TRUE(pixelIs(image, 28, 250, hue.resolved(appearance)));               // value arc, lower left
        EXPECT_TRUE(pixelIs(image, 199, 84, Palette::grey.resolved(appearance)));     // the top long tick
        EXPECT_TRUE(pixelIs(image, 200, 84, Palette::grey.resolved(appearance)));
        // The marker at 202.5 degrees, halfway along it (0.415 × 400 from the centre).
        EXPECT_TRUE(pixelIs(image, 200 - 153, 200 - 64, Palette::amber.resolved(appearance)));
    }
}

TEST(DialView, EndsOfTheRangeAndTheEmptyArc) {
    auto empty = makeDial(-5);
    const QImage image = render(*empty, Appearance::light, QSize(400, 400));
    // Fraction 0: no value arc, the marker on the track's lower-left end.
    EXPECT_TRUE(pixelIs(image, 28, 250, Palette::track.resolved(Appearance::light)));
    EXPECT_TRUE(pixelIs(image, 200 - 100, 200 + 100, Palette::amber.resolved(Appearance::light)));
    auto full = makeDial(150);
    const QImage fullImage = render(*full, Appearance::light, QSize(400, 400));
    EXPECT_TRUE(pixelIs(fullImage, 200, 20, hue.resolved(Appearance::light)));
    EXPECT_TRUE(pixelIs(fullImage, 300, 300, Palette::amber.resolved(Appearance::light)));
}

TEST(DialView, BoundTextsOnlyWhenAsked) {
    EXPECT_EQ(makeDial(23)->lowerEndText(), "");
    EXPECT_EQ(makeDial(23)->upperEndText(), "");
    const TavrinDesignTest::DefaultLocale english(TavrinDesignTest::english());
    const auto dial = makeDial(23, true);
    EXPECT_EQ(dial->lowerEndText(), "0");
    EXPECT_EQ(dial->upperEndText(), "100 %");
}

TEST(DialView, OneAccessibleElementWithTheMeasuresText) {
    const TavrinDesignTest::DefaultLocale english(TavrinDesignTest::english());
    auto dial = makeDial(42);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(dial.get());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "CPU");
    EXPECT_EQ(element->text(QAccessible::Value), "42 %, scale 0 to 100 %");
    EXPECT_EQ(element->childCount(), 0);  // the centre view is not read separately
    dial->setMeasure(TavrinMeasure(7, {0, 100}, QString("%")));
    EXPECT_EQ(element->text(QAccessible::Value), "7 %, scale 0 to 100 %");
}

TEST(DialView, ANewFractionGlidesOrCrossFades) {
    auto dial = makeDial(20);
    EXPECT_DOUBLE_EQ(dial->motion().frame().incoming.fraction, 0.2);  // the first fraction at once
    EXPECT_FALSE(dial->motion().isMoving());

    dial->setMeasure(TavrinMeasure(80, {0, 100}, QString("%")));
    EXPECT_TRUE(dial->motion().isMoving());
    const ValueMotionFrame gliding = dial->motion().frame();
    EXPECT_FALSE(gliding.outgoing);
    EXPECT_GE(gliding.incoming.fraction, 0.2);
    EXPECT_LT(gliding.incoming.fraction, 0.8);

    auto fading = makeDial(20);
    fading->motion().setReduceMotion(true);
    fading->setMeasure(TavrinMeasure(80, {0, 100}, QString("%")));
    const ValueMotionFrame frame = fading->motion().frame();
    EXPECT_EQ(frame.incoming.fraction, 0.8);  // nothing travels: the new picture fades in
    ASSERT_TRUE(frame.outgoing);
    EXPECT_EQ(frame.outgoing->fraction, 0.2);
}

TEST(DialView, SquareCentredWithItsContentAndNeverMirrored) {
    auto dial = makeDial(60, true);
    const QImage leftToRight = render(*dial, Appearance::light, QSize(300, 200));
    EXPECT_EQ(dial->layoutGeometry().square, QRectF(50, 0, 200, 200));
    ASSERT_NE(dial->content(), nullptr);
    EXPECT_EQ(dial->content()->parent(), dial.get());
    EXPECT_NEAR(QRectF(dial->content()->geometry()).center().x(), 150, 1);
    EXPECT_NEAR(QRectF(dial->content()->geometry()).center().y(), 100, 1);

    QWidget parent;
    parent.setLayoutDirection(Qt::RightToLeft);
    dial->setParent(&parent);
    EXPECT_EQ(dial->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(render(*dial, Appearance::light, QSize(300, 200)), leftToRight);
    dial->setParent(nullptr);
}

}  // namespace
}  // namespace TavrinDesign

}  // namespace dialViewTest
