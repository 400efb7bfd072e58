// The power chart drawn: time runs from the leading edge, so the period's first bar stands
// at the left, and at the right in a right-to-left window.

#include "TavrinDesign/Appearances.hpp"
#include "TavrinDesign/Renders.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerChart.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace powerChartTest {
namespace {

TEST(PowerChart, TheFirstBarStandsAtTheLeadingEdge) {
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
        PowerChart chart;
        chart.setPalette(TavrinDesignTest::lightPalette());
        chart.setLayoutDirection(direction);
        chart.set(model);
        const QImage image = TavrinDesignTest::render(chart, {400, PowerChart::chartHeight});
        const QColor blue = Cards::resolve(Cards::CardColor::blue, chart.palette());
        const auto bar = TavrinDesignTest::inkSpan(image, 60, 120, [&](QColor c) {
            return TavrinDesignTest::sameColour(c, blue, 8);
        });
        ASSERT_FALSE(bar.empty());
        // The first of four hours: a quarter of the plot at one end.
        if (direction == Qt::RightToLeft) EXPECT_GT(bar.left, 250);
        else EXPECT_LT(bar.right, 150);
    }
}

}  // namespace
}  // namespace powerChartTest
