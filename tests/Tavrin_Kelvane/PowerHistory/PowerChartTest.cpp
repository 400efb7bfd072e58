// The power chart drawn: its time axis runs left to right in every language, so the
// period's first bar stands at the left, in a right-to-left window too.

#include "TavrinDesign/Appearances.hpp"
#include "TavrinDesign/Renders.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"
#include "Tavrin_Kelvane/PowerHistory/PowerChart.hpp"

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

}  // namespace
}  // namespace powerChartTest
