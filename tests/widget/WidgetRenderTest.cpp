// The widget's three sizes over a busy summary and its empty state, in both appearances:
// build/tests/renders/widget-<small|medium|large|empty>-<light|dark>.png.

#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "widget/LoadWidgetView.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>

namespace widgetRenderTest {
namespace {

constexpr std::int64_t GiB = std::int64_t{1} << 30;

WidgetSnapshot demo() {
    WidgetSnapshot s;
    s.date = Clock::fromSecondsSince1970(1'797'314'969);
    s.level = LoadLevel::busy;
    s.health = 76;
    s.cpu = 0.874;
    s.memoryUsed = 21 * GiB + GiB / 2;
    s.memoryTotal = 32 * GiB;
    s.pressure = "warning";
    s.cpuCelsius = 71.5;
    s.jobs = 2;
    s.disks = {{"Macintosh HD", 180 * GiB, 994 * GiB, false},
               {"Архив", 1200 * GiB, 4000 * GiB, true},
               {"USB", 512 << 20, 32 * GiB, true},
               {"Backup", 10 * GiB, 2000 * GiB, true}};
    s.apps = {{"Xcode", "/Applications/Xcode.app", 212.4, 9 * GiB, false},
              {"Claude", "/Applications/Claude.app", 96.2, 3 * GiB, true},
              {"Simulator", "/Applications/Simulator.app", 41.9, 2 * GiB, false},
              {"Safari", "/Applications/Safari.app", 12.0, GiB + GiB / 4, false}};
    NetworkConnection wifi;
    wifi.name = "Дом 5G";
    wifi.bsdName = "wlan0";
    wifi.kind = NetworkConnection::Kind::wifi;
    wifi.linkBitsPerSec = 866'700'000;
    wifi.inBytesPerSec = 2.4 * 1048576;
    wifi.outBytesPerSec = 0.3 * 1048576;
    s.network = wifi;
    return s;
}

// How many colours the picture holds: a blank one has one.
std::size_t colours(const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
    return seen.size();
}

TEST(WidgetRender, EverySizeAndTheEmptyStateInBothAppearances) {
    const QString folder = rendersFolder();
    struct Case {
        const char* name;
        LoadWidget::Family family;
        bool empty;
    };
    const Case cases[] = {{"small", LoadWidget::Family::small, false},
                          {"medium", LoadWidget::Family::medium, false},
                          {"large", LoadWidget::Family::large, false},
                          {"empty", LoadWidget::Family::small, true}};
    for (const Case& c : cases) {
        for (const bool dark : {false, true}) {
            const QImage image = LoadWidgetView::image(c.empty ? std::nullopt : std::optional(demo()), c.family,
                                                       LoadWidgetView::Look{dark, AppLanguage::ru});
            const LoadWidget::Size size = LoadWidget::size(c.family);
            EXPECT_EQ(image.width(), size.width);
            EXPECT_EQ(image.height(), size.height);
            EXPECT_GT(colours(image), 20u) << c.name;
            const QString file = folder + "/widget-" + c.name + (dark ? "-dark.png" : "-light.png");
            EXPECT_TRUE(image.save(file)) << file.toStdString();
        }
    }
}

// In Hebrew the widget is mirrored whole: the level's dot and the title lead at the right, the
// bars fill from the right; the pictures go beside the Russian ones for review.
TEST(WidgetRender, HebrewMirrorsTheLayoutWhole) {
    // The columns of the top rows holding the busy level's yellow dot, within a third of
    // the picture from one side, counted from that side.
    const auto dotColumns = [](const QImage& image, bool fromRight) {
        std::set<int> columns;
        for (int y = 0; y < 40; ++y)
            for (int i = 0; i < image.width() / 3; ++i) {
                const QColor c = image.pixelColor(fromRight ? image.width() - 1 - i : i, y);
                if (c.red() > 200 && c.green() > 150 && c.blue() < 60) columns.insert(i);
            }
        return columns;
    };
    for (const LoadWidget::Family family : LoadWidget::families) {
        const QImage russian = LoadWidgetView::image(demo(), family, LoadWidgetView::Look{false, AppLanguage::ru});
        const QImage hebrew = LoadWidgetView::image(demo(), family, LoadWidgetView::Look{false, AppLanguage::he});
        const std::set<int> ruDot = dotColumns(russian, false);
        ASSERT_FALSE(ruDot.empty());
        EXPECT_EQ(dotColumns(hebrew, true), ruDot);  // the same place, mirrored
        EXPECT_TRUE(hebrew.save(rendersFolder() + "/widget-" + QString::number(static_cast<int>(family)) + "-he.png"));
    }
}

// The view draws from its arguments alone: the same summary gives the same picture, another
// one another; figures no application writes still draw in every size.
TEST(WidgetRender, ThePictureDependsOnTheSummaryAlone) {
    const LoadWidgetView::Look look{false, AppLanguage::ru};
    WidgetSnapshot other = demo();
    other.cpu = 0.12;
    EXPECT_EQ(LoadWidgetView::image(demo(), LoadWidget::Family::large, look),
              LoadWidgetView::image(demo(), LoadWidget::Family::large, look));
    EXPECT_NE(LoadWidgetView::image(demo(), LoadWidget::Family::large, look),
              LoadWidgetView::image(other, LoadWidget::Family::large, look));
    WidgetSnapshot wild = demo();
    wild.cpu = 1e300;
    wild.cpuCelsius = -1e300;
    wild.apps[0].cpuPercent = std::numeric_limits<double>::quiet_NaN();
    wild.network->linkBitsPerSec = std::numeric_limits<double>::infinity();
    wild.disks[0] = {"odd", INT64_MAX, INT64_MIN, false};
    for (LoadWidget::Family f : LoadWidget::families) EXPECT_GT(colours(LoadWidgetView::image(wild, f, look)), 20u);
}

}  // namespace
}  // namespace widgetRenderTest
