// The history line drawn: its line and live tick in light and dark, mirroring, and
// nothing at all without points in the window.

#include "PixelProbe.hpp"

#include "TavrinDesign/DesignTokens.hpp"
#include "TavrinDesign/HistoryLineView.hpp"
#include "TavrinDesign/Palette.hpp"

#include <QAccessible>

#include <gtest/gtest.h>

namespace TavrinDesign {
namespace historyLineViewTest {
namespace {

using TavrinDesignTest::nameOf;
using TavrinDesignTest::pixelIs;
using TavrinDesignTest::render;
namespace Palette = TavrinTokens::Palette;

const HistoryDate t0 = HistoryDate{} + std::chrono::seconds(1'800'000'000);
HistoryDate at(int seconds) { return t0 + std::chrono::seconds(seconds); }

const AdaptiveColor hue = TavrinTokens::accent(TavrinTokens::App::kelvane);

// 102 × 22: x(d) = d seconds, y(v) = 21 − 20 v; 0.525 puts the line's centre on a pixel centre.
TavrinHistoryLine sampleLine() {
    return {{{at(0), 0.525}, {at(30), 0.525}, {at(50), 0.525}}, at(0), at(100), hue, "CPU history", 60};
}

TEST(HistoryLineView, LineAndLiveTickInLightAndDark) {
    TavrinHistoryLineView view(sampleLine());
    for (const auto appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(nameOf(appearance));
        const QImage image =
            render(view, appearance, QSize(102, 22));
        EXPECT_TRUE(pixelIs(image, 20, 10, hue.resolved(appearance)));
        // The tick at x(50) + 1, 2.5 wide, from y − 6 to y + 6.
        for (int x : {50, 51})
            for (int y : {6, 10, 14}) EXPECT_TRUE(pixelIs(image, x, y, Palette::amber.resolved(appearance)));
    }
}

TEST(HistoryLineView, MirroredInRightToLeft) {
    TavrinHistoryLine line = sampleLine();
    line.points.pop_back();  // the newest point at 30 s, its tick over x 30 and 31
    line.maxGap = 80;
    TavrinHistoryLineView view(line);
    view.setLayoutDirection(Qt::RightToLeft);
    const QImage image = render(view, Appearance::light, QSize(102, 22));
    const QColor amber = Palette::amber.resolved(Appearance::light);
    for (int x : {30, 31}) {
        EXPECT_TRUE(pixelIs(image, 101 - x, 6, amber));
        EXPECT_FALSE(pixelIs(image, x, 6, amber));
    }
    EXPECT_TRUE(pixelIs(image, 101 - 20, 10, hue.resolved(Appearance::light)));
}

TEST(HistoryLineView, NothingDrawnWithoutPointsInTheWindow) {
    TavrinHistoryLine line = sampleLine();
    line.points = {{at(-10), 0.5}, {at(200), 0.5}};
    TavrinHistoryLineView view(line);
    const QImage image = render(view, Appearance::light, QSize(102, 22));
    const QColor background = image.pixelColor(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ASSERT_TRUE(pixelIs(image, x, y, background));
    // A stale newest point: line, but no tick.
    line = sampleLine();
    line.maxGap = 40;
    line.points = {{at(0), 0.525}, {at(30), 0.525}, {at(50), 0.525}};
    view.setLine(line);
    const QImage stale = render(view, Appearance::light, QSize(102, 22));
    EXPECT_FALSE(pixelIs(stale, 51, 6, Palette::amber.resolved(Appearance::light)));
}

TEST(HistoryLineView, OneAccessibleElementWithItsLabel) {
    TavrinHistoryLineView view(sampleLine());
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "CPU history");
    EXPECT_EQ(element->text(QAccessible::Value), "");
    EXPECT_EQ(element->childCount(), 0);
}

}  // namespace
}  // namespace TavrinDesign

}  // namespace historyLineViewTest
