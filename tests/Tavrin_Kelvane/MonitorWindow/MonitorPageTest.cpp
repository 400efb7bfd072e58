// The monitor page over a fixture monitor: the first appearance by the meter style, the
// main window's requests to open a module, rows that open and close the details card,
// pausing (before the first sample, and while samples and jobs go on), the side column
// at the wide boundary, and the stand-in main window telling the monitor it is watched.

#include "Tavrin_Kelvane/Popover/PopoverScene.hpp"

#include "Tavrin_Kelvane/LoadStatus/KelvaneSlots.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneTrace.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneVerdict.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/MonitorWindow/HealthCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/ModuleCardHeader.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorPage.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewRowView.hpp"
#include "Tavrin_Kelvane/MonitorWindow/SideColumn.hpp"

#include <QAbstractButton>
#include "TavrinDesign/FreshnessLabel.hpp"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <thread>

namespace monitorPageTest {
namespace {

using namespace popoverScene;

MonitorPage::Options optionsWith(std::optional<MeterStyle> style, std::optional<OverviewOpen> open = std::nullopt) {
    MonitorPage::Options options;
    options.open = open;
    options.meterStyle = [style] { return style; };
    options.hostName = [] { return std::string("workstation"); };
    options.language = AppLanguage::ru;
    return options;
}

// A page shown offscreen at a size, redrawn from the monitor.
void showAt(MonitorPage& page, QSize size) {
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(size);
    page.show();
    pumpUntil([] { return false; }, 0.05);
}

std::optional<MonitorModule> shownCard(const MonitorPage& page) {
    if (!page.detailsCard()) return std::nullopt;
    return page.state().selected();
}

TEST(MonitorPage, TheFirstAppearanceOpensTheProcessorCardForDialsAndChartsOnly) {
    Scene scene;
    scene.pass();
    const struct {
        std::optional<MeterStyle> style;
        std::optional<MonitorModule> card;
    } cases[] = {{MeterStyle::dials, MonitorModule::cpu},
                 {MeterStyle::charts, MonitorModule::cpu},
                 {MeterStyle::bars, std::nullopt},
                 {std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style ? std::string(rawValue(*c.style)) : "none");
        MonitorPage page(scene.monitor(), optionsWith(c.style));
        showAt(page, {1240, 980});
        EXPECT_EQ(shownCard(page), c.card);
        // A later appearance changes nothing.
        page.closeDetails();
        page.hide();
        page.show();
        EXPECT_EQ(shownCard(page), std::nullopt);
    }
    // A page built with a request shows that module whatever the style.
    MonitorPage page(scene.monitor(), optionsWith(MeterStyle::dials, OverviewOpen{MonitorModule::disk}));
    showAt(page, {1240, 980});
    EXPECT_EQ(shownCard(page), MonitorModule::disk);
    // So does a request that comes after it was built but before it first shows.
    MonitorPage asked(scene.monitor(), optionsWith(MeterStyle::charts));
    asked.request(OverviewOpen{MonitorModule::network});
    showAt(asked, {1240, 980});
    EXPECT_EQ(shownCard(asked), MonitorModule::network);
}

TEST(MonitorPage, RowsToggleTheDetailsCardAndTheCardFollowsTheSelection) {
    Scene scene;
    scene.pass();
    MonitorPage page(scene.monitor(), optionsWith(MeterStyle::bars));
    showAt(page, {1240, 980});
    using M = MonitorModule;
    // The busy machine has a CPU temperature and two volumes, no GPU, watts or devices.
    EXPECT_EQ(page.rowOrder(), (std::vector<M>{M::cpu, M::memory, M::sensors, M::disk, M::network}));
    EXPECT_EQ(page.dividers(), 4);
    EXPECT_EQ(page.row(M::memory)->toolTip(), "Подробности: Память");

    QTest::mouseClick(page.row(M::disk), Qt::LeftButton);
    EXPECT_EQ(shownCard(page), M::disk);
    EXPECT_TRUE(page.row(M::disk)->selected());
    EXPECT_EQ(page.row(M::disk)->chevronTurn(), 90);
    EXPECT_EQ(page.row(M::cpu)->chevronTurn(), 0);
    const OverviewCard* diskCard = page.detailsCard();
    ASSERT_EQ(page.detailsHeader()->links().size(), 1u);
    EXPECT_EQ(page.detailsHeader()->links()[0]->toolTip(), "Место на диске…");

    QTest::mouseClick(page.row(M::cpu), Qt::LeftButton);
    EXPECT_EQ(shownCard(page), M::cpu);
    EXPECT_NE(page.detailsCard(), diskCard);  // replaced as a whole
    EXPECT_FALSE(page.row(M::disk)->selected());

    QTest::mouseClick(page.row(M::cpu), Qt::LeftButton);
    EXPECT_EQ(shownCard(page), std::nullopt);

    page.pressRow(M::memory);
    ASSERT_TRUE(page.detailsHeader()->closeButton());
    EXPECT_EQ(page.detailsHeader()->closeButton()->toolTip(), "Закрыть подробности");
    page.detailsHeader()->closeButton()->click();
    EXPECT_EQ(shownCard(page), std::nullopt);
}

TEST(MonitorPage, PauseBeforeTheFirstSampleStaysOff) {
    Monitor::Options o = quietMonitor();
    o.sample = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        VantorSnapshot s;
        s.metrics.timestamp = Clock::now();
        return s;
    };
    Monitor monitor(std::move(o));
    MonitorPage page(monitor, optionsWith(MeterStyle::bars));
    showAt(page, {1240, 980});
    ASSERT_FALSE(monitor.snapshot());
    EXPECT_FALSE(page.scrollArea()->isVisible());  // only the progress indicator
    page.pauseButton()->click();
    EXPECT_FALSE(page.pauseButton()->isChecked());
    EXPECT_FALSE(page.state().paused());
    pumpUntil([&] { return monitor.snapshot().has_value() && !monitor.sampling(); }, 10);
    monitor.willTerminate();
}

TEST(MonitorPage, PausedTheSampleHoldsWhileTheSlotsStayLive) {
    queueScene::Sleeper holder;
    Scene scene;
    scene.change([](VantorSnapshot& s) { s.assessment.admissionSlots = 2; });
    MonitorPage page(scene.monitor(), optionsWith(MeterStyle::dials));
    showAt(page, {1240, 980});
    ASSERT_EQ(page.verdict()->lane(), 1);
    ASSERT_EQ(page.freeSlots()->counts().free, 2);
    const Date held = scene.monitor().snapshot()->metrics.timestamp;

    page.pauseButton()->click();
    ASSERT_TRUE(page.state().paused());
    queueScene::storeTickets({queueScene::running("build", 30, holder.pid())});
    scene.change([](VantorSnapshot& s) {
        s.assessment.level = LoadLevel::critical;
        s.metrics.cpu.usage = 0.97;
    });
    pumpUntil([&] { return !scene.monitor().jobQueue().empty(); }, 5);
    pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(page.verdict()->lane(), 1);
    EXPECT_EQ(page.row(MonitorModule::cpu)->row().value, "62");
    EXPECT_EQ(page.freshness()->updated().toMSecsSinceEpoch(),
              std::chrono::duration_cast<std::chrono::milliseconds>(held.time_since_epoch()).count());
    EXPECT_EQ(page.state().selected(), MonitorModule::cpu);
    EXPECT_EQ(page.freeSlots()->counts().free, 1);  // the running job is live

    page.pauseButton()->click();
    EXPECT_FALSE(page.state().paused());
    EXPECT_EQ(page.verdict()->lane(), 3);
    EXPECT_EQ(page.row(MonitorModule::cpu)->row().value, "97");
}

TEST(MonitorPage, TheSideColumnStandsBesideTheListFromTheWideWidth) {
    Scene scene;
    scene.pass();
    MonitorPage page(scene.monitor(), optionsWith(MeterStyle::bars));
    showAt(page, {1240, 980});
    QScrollArea* scroll = page.scrollArea();
    const int bar = scroll->verticalScrollBar()->isVisible() ? scroll->verticalScrollBar()->width() : 0;
    const int atBoundary = MonitorPage::wideContent + 2 * MonitorPage::padding + bar;
    ASSERT_EQ(MonitorPage::wideContent, 560 + 16 + 300);

    page.resize(atBoundary, 980);
    pumpUntil([] { return false; }, 0.05);
    ASSERT_EQ(scroll->viewport()->width(), MonitorPage::wideContent + 2 * MonitorPage::padding);
    EXPECT_TRUE(page.sideColumnBeside());
    EXPECT_EQ(page.sideColumn()->width(), 300);
    EXPECT_GE(page.overviewList()->width(), 560);
    EXPECT_GT(page.sideColumn()->x(), page.overviewList()->x());

    page.resize(atBoundary - 1, 980);
    pumpUntil([] { return false; }, 0.05);
    EXPECT_FALSE(page.sideColumnBeside());
    EXPECT_GT(page.sideColumn()->y(), page.overviewList()->y());
    EXPECT_EQ(page.sideColumn()->width(), page.overviewList()->width());
}

TEST(MonitorPage, TheMainWindowOpensTheDiskCardOnEveryRequestAndIsWatched) {
    Scene scene;
    scene.pass();
    EXPECT_FALSE(scene.monitor().watching());
    MainWindow::show(scene.monitor(), MainSection::overview, MonitorModule::disk);
    MainWindow* window = MainWindow::existing();
    ASSERT_TRUE(window);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    pumpUntil([] { return false; }, 0.05);
    EXPECT_TRUE(scene.monitor().watching());
    auto* page = dynamic_cast<MonitorPage*>(window->content());
    ASSERT_TRUE(page);
    EXPECT_EQ(shownCard(*page), MonitorModule::disk);

    page->closeDetails();
    ASSERT_EQ(shownCard(*page), std::nullopt);
    MainWindow::show(scene.monitor(), MainSection::overview, MonitorModule::disk);
    EXPECT_EQ(window->content(), page);  // the same page
    EXPECT_EQ(shownCard(*page), MonitorModule::disk);

    // From the queue, a request switches back to the overview at the module.
    MainWindow::show(scene.monitor(), MainSection::queue);
    MainWindow::show(scene.monitor(), std::nullopt, MonitorModule::health);
    auto* again = dynamic_cast<MonitorPage*>(window->content());
    ASSERT_TRUE(again);
    EXPECT_EQ(shownCard(*again), MonitorModule::health);
    // The AI card's header leads to the queue.
    again->sideColumn()->queueHeader()->click();
    EXPECT_EQ(window->section(), MainSection::queue);
    window->hide();
    EXPECT_FALSE(scene.monitor().watching());
    delete window;
}

}  // namespace
}  // namespace monitorPageTest
