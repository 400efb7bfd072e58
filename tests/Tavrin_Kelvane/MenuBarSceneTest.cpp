#include "Tavrin_Kelvane/AppLabels.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "EventLoop.hpp"
#include "LabelSamples.hpp"

#include "TavrinDesign/Appearances.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarItem.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/Popover/LoadPage.hpp"
#include "Tavrin_Kelvane/Popover/MenuView.hpp"
#include "Tavrin_Kelvane/Popover/PopoverFooter.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarScene.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Settings/MenuBarPane.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "VantorCore/Compact/CompactStatus.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>


namespace menuBarSceneTest {
namespace {

UserDefaults settings() { return *UserDefaults::open(QueueGuardSettings::suite); }

// A monitor whose samples are the calm machine of the label tests.
std::unique_ptr<Monitor> calmMonitor() {
    Monitor::Options o;
    o.sample = [] {
        VantorSnapshot s = labelSamples::calmSnapshot();
        s.metrics.timestamp = Clock::now();
        return s;
    };
    o.extrasReaders = ExtrasWatcher::Readers{};
    auto monitor = std::make_unique<Monitor>(std::move(o));
    EXPECT_TRUE(pumpUntil([&] { return monitor->snapshot().has_value() && !monitor->sampling(); }));
    return monitor;
}

std::vector<BarMetric> withItems(MenuBarScene& scene) {
    std::vector<BarMetric> metrics;
    for (BarMetric metric : allBarMetrics)
        if (scene.metricItem(metric)) metrics.push_back(metric);
    return metrics;
}

}  // namespace

TEST(MenuBarScene, MetricItemsFollowTheLayoutAndTheChosenMetrics) {
    std::unique_ptr<Monitor> monitor = calmMonitor();
    MenuBarScene scene(*monitor, settings());
    EXPECT_TRUE(withItems(scene).empty());  // a fresh install: the main item alone
    EXPECT_EQ(scene.mainItem().toolTip().toStdString(), Compact::line(*monitor->snapshot()));

    UserDefaults defaults = settings();
    defaults.set("barLayout", std::string("separate"));
    scene.refresh();
    EXPECT_EQ(withItems(scene), std::vector<BarMetric>{BarMetric::cpu});  // "cpu" by default

    defaults.set("barMetrics", std::string("memory,fans,cpu"));  // no metric is called "fans"
    monitor->tick();  // the next published sample reads the settings again
    ASSERT_TRUE(pumpUntil([&] { return withItems(scene).size() == 2; }));
    EXPECT_EQ(withItems(scene), (std::vector<BarMetric>{BarMetric::cpu, BarMetric::memory}));
    EXPECT_EQ(scene.metricItem(BarMetric::cpu)->toolTip(), QStringLiteral("Процессор"));

    scene.setMetricInserted(BarMetric::swap, true);  // not listed: nothing changes
    scene.setMetricInserted(BarMetric::swap, false);
    EXPECT_EQ(settings().text("barMetrics"), "memory,fans,cpu");

    // The owner takes the memory item out of the bar through its menu.
    Q_EMIT scene.metricItem(BarMetric::memory)->removeRequested();
    ASSERT_TRUE(pumpUntil([&] { return !scene.metricItem(BarMetric::memory); }));
    EXPECT_EQ(settings().text("barMetrics"), "cpu");

    // Back to one item: the extra items go, the chosen metrics stay for next time.
    defaults.set("barLayout", std::string("together"));
    scene.refresh();
    EXPECT_TRUE(withItems(scene).empty());
    EXPECT_EQ(settings().text("barMetrics"), "cpu");
    scene.setMetricInserted(BarMetric::cpu, false);  // together: nothing to take out
    EXPECT_EQ(settings().text("barMetrics"), "cpu");
    monitor->willTerminate();
}

// Unticking "Процессор" in the settings stores an empty list, and the main item drops the
// processor from its label at the next published sample.
TEST(MenuBarScene, TheLabelFollowsTheSettingsPaneWithinATick) {
    std::unique_ptr<Monitor> monitor = calmMonitor();
    MenuBarScene scene(*monitor, settings());
    const QImage withProcessor = scene.mainItem().image();
    ASSERT_FALSE(withProcessor.isNull());

    MenuBarPane pane;
    pane.metricBox(BarMetric::cpu)->box()->click();
    EXPECT_EQ(settings().text("barMetrics"), "");
    // A scene made now reads the stored list: the label without the processor.
    const QImage without = MenuBarScene(*monitor, settings()).mainItem().image();
    ASSERT_NE(without, withProcessor);
    monitor->tick();
    EXPECT_TRUE(pumpUntil([&] { return scene.mainItem().image() == without; }));
    monitor->willTerminate();
}

// The panel an item opens, on each appearance: build/tests/renders/menubarpopover-<light|dark>.png.
TEST(MenuBarPopover, OpensAtTheLoadPageWithTheLoadLineAndClosesWhenDismissed) {
    std::unique_ptr<Monitor> monitor = calmMonitor();
    MenuBarPopover popover(*monitor);
    EXPECT_FALSE(popover.isVisible());
    popover.toggle(QPoint(400, 24));
    EXPECT_TRUE(popover.isVisible());
    EXPECT_EQ(popover.page(), MenuPage::load);
    EXPECT_FALSE(popover.view().loadPage()->isHidden());
    EXPECT_EQ(popover.view().footer()->quitButton()->text(), QStringLiteral("Выход"));

    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const bool dark : {false, true}) {
        popover.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        const QString file = folder + (dark ? "/menubarpopover-dark.png" : "/menubarpopover-light.png");
        EXPECT_TRUE(TavrinDesignTest::savePicture(popover, file)) << file.toStdString();
        appLabels::expectWhole(popover, file.toStdString());
    }

    dismissMenuBarWindow();
    EXPECT_FALSE(popover.isVisible());
    // The click on the item that closed the popup reaches the item just after: it stays closed.
    popover.toggle(QPoint(400, 24));
    EXPECT_FALSE(popover.isVisible());
    QThread::msleep(350);
    popover.toggle(QPoint(400, 24));
    EXPECT_TRUE(popover.isVisible());
    popover.toggle(QPoint(400, 24));  // a second click closes it
    EXPECT_FALSE(popover.isVisible());
    monitor->willTerminate();
}

}  // namespace menuBarSceneTest
