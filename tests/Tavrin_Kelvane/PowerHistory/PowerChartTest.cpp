// The power chart drawn: its time axis runs left to right in every language, so the
// period's first bar stands at the left, in a right-to-left window too.

#include "TavrinDesign/Appearances.hpp"
#include "TavrinDesign/Renders.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerChart.hpp"
#include "TavrinDesign/TextStyle.hpp"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>

#include <gtest/gtest.h>

#include <chrono>

namespace powerChartTest {
namespace {

TEST(PowerChart, TheFirstBarStandsAtTheLeftInEveryDirection) {
    const Date start = Clock::fromSecondsSince1970(1'800'000'000);
    PowerChartModel model;
    model.unit = "Вт·ч";
    model.from = start;
    model.to = start + std::chrono::hours(4);
    // A tall bar in the first hour, nothing after.
    model.marks = {{start, start + std::chrono::hours(1), 100, false}};
    model.top = 100;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        QWidget window;
        window.setLayoutDirection(direction);
        PowerChart chart(&window);
        chart.setPalette(TavrinDesignTest::lightPalette());
        chart.set(model);
        const QImage image = TavrinDesignTest::render(chart, {400, PowerChart::chartHeight});
        const QColor blue = Cards::resolve(Cards::CardColor::blue, chart.palette());
        const auto bar = TavrinDesignTest::inkSpan(image, 60, 120, [&](QColor c) {
            return TavrinDesignTest::sameColour(c, blue, 8);
        });
        ASSERT_FALSE(bar.empty());
        // The first of four hours: a quarter of the plot at one end.
        EXPECT_LT(bar.right, 150);
    }
}

TEST(PowerChart, TheLastDaysLabelEndsInsideTheChart) {
    // A month of daily bars: the sixth label is the last day's, under the chart's far end.
    const Date start = Clock::fromSecondsSince1970(1'798'761'600);  // 2027-01-01, midnight UTC
    PowerChartModel model;
    model.unit = "кВт·ч";
    model.from = start;
    model.to = start + std::chrono::hours(24 * 31);
    for (int day = 0; day < 31; ++day)
        model.marks.push_back({start + std::chrono::hours(24 * day), start + std::chrono::hours(24 * (day + 1)), 0.5, false});
    model.top = 0.5;
    PowerChart chart;
    chart.setPalette(TavrinDesignTest::lightPalette());
    chart.set(model);
    const QImage image = TavrinDesignTest::render(chart, {400, PowerChart::chartHeight});
    const QString last = QLocale().toString(
        QDateTime::fromSecsSinceEpoch(static_cast<qint64>(Clock::secondsSince1970(model.marks.back().from))).date(),
        QStringLiteral("d MMM"));
    const QFont small = TavrinDesign::fontOfStyle(chart.font(), TavrinDesign::TextStyle::caption2);
    const int wide = QFontMetrics(small).horizontalAdvance(last);
    // The ink of the labels' band, from the right: the last label's columns up to the gap
    // before the label next to it.
    const QColor paper = image.pixelColor(image.width() - 1, 0);
    const auto inked = [&](int x) {
        for (int y = PowerChart::chartHeight - 15; y < PowerChart::chartHeight; ++y)
            if (!TavrinDesignTest::sameColour(image.pixelColor(x, y), paper, 40)) return true;
        return false;
    };
    int right = image.width() - 1;
    while (right > 0 && !inked(right)) --right;
    int left = right, gap = 0;
    for (int x = right; x >= 0 && gap < 12; --x) {
        if (inked(x)) {
            left = x;
            gap = 0;
        } else {
            ++gap;
        }
    }
    EXPECT_GE(right - left + 1, wide * 8 / 10) << last.toStdString() << " shows " << right - left + 1 << " of " << wide;
}

}  // namespace
}  // namespace powerChartTest
