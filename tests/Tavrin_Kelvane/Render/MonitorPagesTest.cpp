// The monitor window, menu-bar and widget pictures over the fixture machine: their sizes,
// the staged metrics and the settings put back, the separate strip's level symbol and the
// widget's rounded corners.

#include "RenderPages.hpp"

#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorPage.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarImage.hpp"
#include "Tavrin_Kelvane/Render/BarStrip.hpp"

#include "TavrinDesign/OffscreenCapture.hpp"

#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <map>

namespace {

using Render::Outcome;

constexpr const char* everyMetric = "cpu,memory,swap,temperature,disk,network,power,health";

TEST(MonitorPages, EveryPictureAtItsSizeWithTheMetricsStagedOnlyForTheMenuBar) {
    const std::map<std::string, QSize> sizes{
        {"monitor.png", {1240, 984}},
        {"monitor-cpu.png", {1240, 1504}},   {"monitor-medium.png", {860, 1304}},
        {"widget-small.png", {170, 174}},    {"widget-medium.png", {364, 174}},
        {"widget-large.png", {364, 386}},
    };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        {
            // The owner's settings before the run: no "appSort", no "menuPage".
            std::optional<UserDefaults> owner = UserDefaults::open(Render::domainName);
            ASSERT_TRUE(owner);
            owner->set("barMetrics", std::string("cpu,memory"));
            owner->set("meterStyle", std::string("charts"));
        }
        RenderFixture f(dark);
        for (const std::string& file : pagesOf(Render::monitorPages)) {
            SCOPED_TRACE(file);
            ASSERT_EQ(Render::monitorPages(*f.run, file), Outcome::drawn);
            if (file == "menubar.png") {
                EXPECT_EQ(f.run->defaults().text("barMetrics"), everyMetric);
                // As earlier pages of the run leave them.
                f.run->defaults().set("appSort", std::string("memory"));
                f.run->defaults().set("meterStyle", std::string("bars"));
            }
            const QImage image = f.image(file);
            ASSERT_FALSE(image.isNull());
            if (sizes.contains(file)) {
                EXPECT_EQ(image.size(), sizes.at(file));
            }
            keepRender(f, file, dark);
        }
        EXPECT_EQ(f.image("monitor-disk.png").width(), 340);
        // The narrow page is pictured whole, down to its freshness note: the same page at the
        // picture's size (without the capture's margins above and below) has nothing to scroll.
        const QImage narrow = f.image("monitor-narrow.png");
        EXPECT_EQ(narrow.width(), 340);
        EXPECT_GE(narrow.height(), 904);
        MonitorPage page(f.run->monitor(), {});
        page.setAttribute(Qt::WA_DontShowOnScreen);
        page.resize(narrow.width(), narrow.height() - 4);
        page.show();
        TavrinDesign::OffscreenCapture::settle(0);
        ASSERT_NE(page.freshness(), nullptr);
        EXPECT_EQ(page.scrollArea()->verticalScrollBar()->maximum(), 0);
        // The main item is 20 units high, with 3 above and below and the capture's 2.
        EXPECT_EQ(f.image("menubar.png").height(), 30);
        EXPECT_EQ(f.run->defaults().text("barMetrics"), "cpu,memory");
        EXPECT_FALSE(f.run->defaults().object("appSort"));
        EXPECT_EQ(f.run->defaults().text("meterStyle"), "charts");

        // The widget's corners show the window; its middle is the widget's own.
        const QImage small = f.image("widget-small.png");
        const QColor window = TavrinDesign::paletteOf(f.run->appearance()).color(QPalette::Window);
        EXPECT_EQ(small.pixelColor(1, 3), window);
        EXPECT_NE(small.pixelColor(85, 30), window);
    }
}

TEST(MonitorPages, TheMenuBarStripFollowsTheLevelAndTheMetricsThatHaveAValue) {
    RenderFixture critical(false, [] {
        VantorSnapshot snapshot = cardFixtures::desktop();
        snapshot.metrics.timestamp = Clock::now();
        snapshot.assessment.level = LoadLevel::critical;
        return snapshot;
    });
    const VantorSnapshot& snapshot = *critical.monitor->snapshot();
    const std::vector<QImage> strip = Render::makeSeparateBarStrip(snapshot, *critical.monitor);
    ASSERT_FALSE(strip.empty());
    EXPECT_EQ(strip.front(), symbolImage(BarSymbols::warning));
    std::size_t items = 0;
    for (BarMetric metric : allBarMetrics)
        if (metric == BarMetric::network || valueText(metric, snapshot)) ++items;
    EXPECT_EQ(strip.size(), 1 + items);

    // Without sensors the network goes as its text, or not at all.
    VantorSnapshot bare = snapshot;
    bare.sensors.reset();
    EXPECT_EQ(Render::makeBarMetricImage(BarMetric::network, bare, *critical.monitor).has_value(),
              valueText(BarMetric::network, bare).has_value());
    EXPECT_EQ(Render::levelSymbol(LoadLevel::ok), BarSymbols::gaugeLow);
    EXPECT_EQ(Render::levelSymbol(LoadLevel::overloaded), BarSymbols::gaugeHigh);
}

}  // namespace
