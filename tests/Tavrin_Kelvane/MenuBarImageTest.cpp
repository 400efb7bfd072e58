#include "Tavrin_Kelvane/MenuBar/MenuBarImage.hpp"
#include "Tavrin_Kelvane/MenuBar/TemplateImage.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace menuBarImageTest {
namespace {

// The gauge is 15.6 points square (13-point symbols take 1.2 times their size).
constexpr double gauge = 15.6;

int pixels(double points) { return static_cast<int>(std::ceil(points * 2)); }

void expectMenuBarSize(const QImage& image, double points) {
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    EXPECT_EQ(image.height(), 40);
    EXPECT_EQ(image.width(), pixels(points));
}

TEST(MenuBarImage, TwentyPointsHighAtTwiceTheResolutionAndAsWideAsItsItems) {
    expectMenuBarSize(menuBarImage(LoadLevel::ok, {}), gauge);
    expectMenuBarSize(symbolImage("heart"), gauge);
    // A chart is 35 wide, 7 after the gauge; its 10-point symbol 12 wide, 2 before it.
    expectMenuBarSize(menuBarImage(LoadLevel::ok, {ChartPart{std::nullopt, {}}}), gauge + 7 + 35);
    expectMenuBarSize(menuBarImage(std::nullopt, {ChartPart{"cpu", {}}}), 12 + 2 + 35);
    expectMenuBarSize(menuBarImage(LoadLevel::busy, {ChartPart{"cpu", {}}, ChartPart{"memorychip", {}}}),
                      gauge + 2 * (7 + 12 + 2 + 35));
    // Nothing to draw: an empty image.
    EXPECT_TRUE(menuBarImage(std::nullopt, {}).isNull());
}

TEST(MenuBarImage, TrafficBarsAreThirtyFiveWideAndShortRatesTwentySix) {
    const QImage bars = menuBarImage(std::nullopt, {TrafficPart{5120, 300, {}, true}});
    const QImage numbers = menuBarImage(std::nullopt, {TrafficPart{500, 300, {}, false}});  // "0" over "0"
    ASSERT_FALSE(bars.isNull());
    ASSERT_FALSE(numbers.isNull());
    EXPECT_NEAR(bars.width() - numbers.width(), 2 * (35 - 26), 1);
    // Long rates widen the column.
    EXPECT_GT(menuBarImage(std::nullopt, {TrafficPart{512 * 1048576.0, 150 * 1048576.0, {}, false}}).width(),
              numbers.width());
}

// A chart alone: its 35 × 16 frame sits 2 points from the top, at pixels (0, 4) to (70, 36).
TEST(MenuBarImage, AChartsBarsStandRightAlignedInAFaintFrame) {
    const QImage three = menuBarImage(std::nullopt, {ChartPart{std::nullopt, {1.0, 1.0, 1.0}}});
    ASSERT_EQ(three.width(), 70);
    // The last of fourteen slots, 2.5 points each, is filled to the top; the first is empty.
    EXPECT_EQ(three.pixelColor(67, 6).alpha(), 255);
    EXPECT_EQ(three.pixelColor(67, 6).black(), 255);
    EXPECT_EQ(three.pixelColor(3, 20).alpha(), 0);

    const QImage empty = menuBarImage(std::nullopt, {ChartPart{std::nullopt, {}}});
    EXPECT_EQ(empty.pixelColor(67, 20).alpha(), 0);
    // The frame: black at about a third of full strength, half a point wide.
    const int edge = empty.pixelColor(35, 4).alpha() + empty.pixelColor(35, 3).alpha();
    EXPECT_GT(edge, 40);
    EXPECT_LT(edge, 130);
    EXPECT_EQ(empty.pixelColor(35, 1).alpha(), 0);
}

TEST(MenuBarImage, TheGaugeShowsTheLevelAndTheTemplateTakesThePanelsColour) {
    const QImage ok = menuBarImage(LoadLevel::ok, {});
    EXPECT_NE(ok, menuBarImage(LoadLevel::busy, {}));
    EXPECT_NE(ok, menuBarImage(LoadLevel::critical, {}));
    EXPECT_EQ(ok, symbolImage("gauge.with.dots.needle.33percent"));

    const QImage white = templateImage(ok, Qt::white);
    ASSERT_EQ(white.size(), ok.size());
    EXPECT_EQ(white.devicePixelRatio(), 2.0);
    int inked = 0;
    for (int y = 0; y < ok.height(); ++y) {
        for (int x = 0; x < ok.width(); ++x) {
            const QColor before = ok.pixelColor(x, y), after = white.pixelColor(x, y);
            ASSERT_EQ(after.alpha(), before.alpha());
            if (before.alpha() == 255) {
                EXPECT_EQ(after, QColor(Qt::white));
                ++inked;
            }
        }
    }
    EXPECT_GT(inked, 50);
    EXPECT_TRUE(templateImage(QImage(), Qt::white).isNull());
}

}  // namespace
}  // namespace menuBarImageTest
