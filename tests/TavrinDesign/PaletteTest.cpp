// The palette's colours and the product accent resolve to their dark or light triple
// according to the appearance of whatever paints them.

#include "Appearances.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/Palette.hpp"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace TavrinDesign;
namespace Palette = TavrinTokens::Palette;
using TavrinDesignTest::darkPalette;
using TavrinDesignTest::lightPalette;

// Checks that an adaptive colour gives its dark or light triple for an Appearance, a palette or a
// widget, and that appearanceOf judges a palette by its window colour. Channels are compared
// within 1e-4, because the expected triples have four decimals and QColor stores 16 bits a
// channel; the alpha has to be exactly 1.
void expectRgb(const QColor& color, double red, double green, double blue) {
    EXPECT_NEAR(color.redF(), red, 1e-4);
    EXPECT_NEAR(color.greenF(), green, 1e-4);
    EXPECT_NEAR(color.blueF(), blue, 1e-4);
    EXPECT_EQ(color.alphaF(), 1.0F);
}

// The triples are red, green and blue from 0 to 1, so 176 of 255 is written 0.6902.
struct PaletteCase {
    const char* name;
    AdaptiveColor color;
    double dark[3];
    double light[3];
};

TEST(Palette, EachColourResolvesToItsTripleInDarkAndLight) {
    const PaletteCase cases[] = {
        {"amber", Palette::amber, {1.0, 0.6902, 0.1255}, {0.8314, 0.502, 0.0}},
        {"track", Palette::track, {0.1725, 0.1725, 0.1804}, {0.898, 0.898, 0.9176}},
        {"grey", Palette::grey, {0.4314, 0.4314, 0.451}, {0.5569, 0.5569, 0.5765}},
        {"surface", Palette::surface, {0.1098, 0.1098, 0.1176}, {1.0, 1.0, 1.0}},
        {"kelvane accent", TavrinTokens::accent(TavrinTokens::App::kelvane), {0.0392, 0.5176, 1.0},
         {0.0392, 0.4353, 0.8784}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each colour is resolved through a palette and through the Appearance itself, and both
        // ways have to agree on the triple.
        expectRgb(c.color.resolved(darkPalette()), c.dark[0], c.dark[1], c.dark[2]);
        expectRgb(c.color.resolved(lightPalette()), c.light[0], c.light[1], c.light[2]);
        expectRgb(c.color.resolved(Appearance::dark), c.dark[0], c.dark[1], c.dark[2]);
        expectRgb(c.color.resolved(Appearance::light), c.light[0], c.light[1], c.light[2]);
    }
}

TEST(Palette, ReadingAColourTwiceGivesTheSameValue) {
    const AdaptiveColor first = Palette::grey;
    const AdaptiveColor second = Palette::grey;
    EXPECT_EQ(first, second);
    // Equal addresses show that the name stands for one object and not for a new one at each
    // reading.
    EXPECT_EQ(&Palette::grey, &Palette::grey);
}

TEST(AdaptiveColour, AnUnsetWindowColourCountsAsLight) {
    QPalette palette;
    // An invalid QColor has a lightness of 0, so judging by lightness alone would call this
    // palette dark. The Active group is the one a new palette reads from.
    palette.setColor(QPalette::Active, QPalette::Window, QColor());
    EXPECT_EQ(appearanceOf(palette), Appearance::light);
    expectRgb(Palette::amber.resolved(palette), 0.8314, 0.502, 0.0);
}

TEST(AdaptiveColour, TheAppearanceIsTheWindowColoursLightness) {
    // A palette built from one colour uses it as its window colour too. The switch from dark to
    // light lies somewhere between 120 and 140; its exact place is not fixed here.
    EXPECT_EQ(appearanceOf(QPalette(QColor(0, 0, 0))), Appearance::dark);
    EXPECT_EQ(appearanceOf(QPalette(QColor(120, 120, 120))), Appearance::dark);
    EXPECT_EQ(appearanceOf(QPalette(QColor(140, 140, 140))), Appearance::light);
    EXPECT_EQ(appearanceOf(QPalette(QColor(255, 255, 255))), Appearance::light);
}

TEST(AdaptiveColour, AWidgetFollowsAChangeOfItsPaletteWithoutBeingMadeAgain) {
    QWidget widget;
    widget.setPalette(lightPalette());
    expectRgb(Palette::amber.resolved(widget), 0.8314, 0.502, 0.0);
    // Only the palette changes between the two checks, so the colour has to be worked out from the
    // widget's current palette at each call and not remembered from the first.
    widget.setPalette(darkPalette());
    expectRgb(Palette::amber.resolved(widget), 1.0, 0.6902, 0.1255);
}

}  // namespace
