#include "Tavrin_Kelvane/MenuBar/Sparkbars.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

namespace sparkbarsTest {
namespace {

TEST(Sparkbars, ScaleIsThePeakOrTheLargestValueButAtLeast64KiB) {
    EXPECT_EQ((Sparkbars{{}, std::nullopt}.scale()), 65536);
    EXPECT_EQ((Sparkbars{{5120, 100}, std::nullopt}.scale()), 65536);
    EXPECT_EQ((Sparkbars{{5120, 1e6, 300}, std::nullopt}.scale()), 1e6);
    EXPECT_EQ((Sparkbars{{0.2, 0.9}, 1.0}.scale()), 1.0);
    EXPECT_EQ((Sparkbars{{5e6}, 1.0}.scale()), 1.0);  // a peak is taken as given
}

// In 35 × 16 the slots are 2.5 wide and the bars 2.
TEST(Sparkbars, FewValuesStandRightAlignedOnTheBottomEdge) {
    const std::vector<QRectF> bars = Sparkbars{{0.5, 1.0, 0.0}, 1.0}.bars(QSizeF(35, 16));
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0], QRectF(11 * 2.5 + 0.25, 8, 2, 8));
    EXPECT_EQ(bars[1], QRectF(12 * 2.5 + 0.25, 0, 2, 16));
    EXPECT_EQ(bars[2], QRectF(13 * 2.5 + 0.25, 15, 2, 1));  // nothing still shows a bar of one
    for (const QRectF& bar : bars) EXPECT_EQ(bar.bottom(), 16);
    EXPECT_TRUE((Sparkbars{{}, 1.0}.bars(QSizeF(35, 16)).empty()));
}

TEST(Sparkbars, OnlyTheLastFourteenValuesAreDrawn) {
    Sparkbars chart{{}, 20.0};
    for (int i = 1; i <= 20; ++i) chart.values.push_back(i);
    const std::vector<QRectF> bars = chart.bars(QSizeF(35, 20));
    ASSERT_EQ(bars.size(), 14u);
    EXPECT_EQ(bars.front(), QRectF(0.25, 13, 2, 7));  // value 7 in the first slot
    EXPECT_EQ(bars.back(), QRectF(13 * 2.5 + 0.25, 0, 2, 20));
}

TEST(Sparkbars, NarrowCanvasesKeepBarsOneWideAndBadValuesLow) {
    const std::vector<QRectF> bars =
        Sparkbars{{std::numeric_limits<double>::quiet_NaN(), -3}, std::nullopt}.bars(QSizeF(7, 10));
    ASSERT_EQ(bars.size(), 2u);
    for (const QRectF& bar : bars) {
        EXPECT_EQ(bar.width(), 1);
        EXPECT_EQ(bar.height(), 1);
    }
}

// Network rows in bars style: against the 64 KiB/s floor, 5 KiB/s keeps the lowest bar.
TEST(Sparkbars, SlowTrafficStaysLowAndTallBarsAreClippedToTheCanvas) {
    Sparkbars slow{std::vector<double>(13, 5120), std::nullopt};
    slow.values.push_back(65536);
    const std::vector<QRectF> bars = slow.bars(QSizeF(35, 7.5));
    for (std::size_t i = 0; i + 1 < bars.size(); ++i) EXPECT_EQ(bars[i].height(), 1);
    EXPECT_EQ(bars.back().height(), 7.5);

    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(Qt::black);
    drawSparkbars(painter, QRectF(0, 10, 35, 10), Sparkbars{{3.0}, 1.0});
    painter.end();
    EXPECT_EQ(image.pixelColor(33, 15).alpha(), 255);  // the last slot
    EXPECT_EQ(image.pixelColor(33, 5).alpha(), 0);     // three times the peak stops at the top
}

}  // namespace
}  // namespace sparkbarsTest
