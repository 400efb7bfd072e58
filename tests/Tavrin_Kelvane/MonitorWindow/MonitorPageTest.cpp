// The monitor page over a fixture monitor: the first appearance by the meter style, the
// main window's requests to open a module, rows that open and close the details card,
// pausing (before the first sample, and while samples and jobs go on), the freshness note
// through samples and a new machine name, the side column
// at the wide boundary, and the stand-in main window telling the monitor it is watched.

#include "Tavrin_Kelvane/Popover/PopoverScene.hpp"
#include "Tavrin_Kelvane/AppLabels.hpp"
#include "Tavrin_Kelvane/FreshnessLanguages.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "TavrinDesign/Renders.hpp"
#include "Tavrin_Kelvane/TextScaled.hpp"
#include "ClaudeHome.hpp"

#include "Tavrin_Kelvane/LoadStatus/KelvaneSlots.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneTrace.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneVerdict.hpp"
#include "Tavrin_Kelvane/MainWindow/MainSidebar.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/MonitorWindow/HealthCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/ModuleCardHeader.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorPage.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewCard.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewRowView.hpp"
#include "Tavrin_Kelvane/MonitorWindow/SideColumn.hpp"
#include "Tavrin_Kelvane/Queue/HealthButton.hpp"

#include <QAbstractButton>
#include "TavrinDesign/FreshnessLabel.hpp"

#include <QMainWindow>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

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
    pumpQueued();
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
    // The first sample waits until the test has looked at the page without it.
    struct Held {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
    };
    auto held = std::make_shared<Held>();
    Monitor::Options o = quietMonitor();
    o.sample = [held] {
        std::unique_lock lock(held->mutex);
        held->changed.wait(lock, [&] { return held->released; });
        VantorSnapshot s;
        s.metrics.timestamp = Clock::now();
        return s;
    };
    auto release = [held] {
        std::lock_guard lock(held->mutex);
        held->released = true;
        held->changed.notify_all();
    };
    Monitor monitor(std::move(o));
    MonitorPage page(monitor, optionsWith(MeterStyle::bars));
    showAt(page, {1240, 980});
    EXPECT_FALSE(monitor.snapshot());
    EXPECT_FALSE(page.scrollArea()->isVisible());  // only the progress indicator
    page.pauseButton()->click();
    EXPECT_FALSE(page.pauseButton()->isChecked());
    EXPECT_FALSE(page.state().paused());
    release();
    EXPECT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value() && !monitor.sampling(); }));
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
    ASSERT_TRUE(pumpUntil([&] { return page.freeSlots()->counts().free == 1; }));  // the running job is live
    EXPECT_EQ(page.verdict()->lane(), 1);
    EXPECT_EQ(page.row(MonitorModule::cpu)->row().value, "62");
    EXPECT_EQ(page.freshness()->updated().toMSecsSinceEpoch(),
              std::chrono::duration_cast<std::chrono::milliseconds>(held.time_since_epoch()).count());
    EXPECT_EQ(page.state().selected(), MonitorModule::cpu);

    page.pauseButton()->click();
    EXPECT_FALSE(page.state().paused());
    EXPECT_EQ(page.verdict()->lane(), 3);
    EXPECT_EQ(page.row(MonitorModule::cpu)->row().value, "97");
}

// The note under the list is told of every sample in place (the page is not laid out again
// for it) and names the machine as it is named at that sample.
TEST(MonitorPage, TheFreshnessNoteFollowsEachSampleAndTheMachinesName) {
    Scene scene;
    scene.pass();
    auto name = std::make_shared<std::string>("workstation");
    MonitorPage::Options options = optionsWith(MeterStyle::bars);
    options.hostName = [name] { return *name; };
    MonitorPage page(scene.monitor(), std::move(options));
    showAt(page, {1240, 980});
    const auto sampled = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   scene.monitor().snapshot()->metrics.timestamp.time_since_epoch())
            .count();
    };
    const QPointer<const TavrinDesign::TavrinFreshness> note = page.freshness();  // null once deleted
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->source(), "workstation");

    scene.change([](VantorSnapshot& s) { s.metrics.cpu.usage = 0.5; });
    ASSERT_TRUE(pumpUntil([&] { return page.freshness()->updated().toMSecsSinceEpoch() == sampled(); }));
    EXPECT_EQ(page.freshness(), note.data());
    EXPECT_EQ(page.freshness()->source(), "workstation");

    *name = "renamed";
    scene.change([](VantorSnapshot& s) { s.metrics.cpu.usage = 0.6; });
    ASSERT_TRUE(pumpUntil([&] { return page.freshness()->updated().toMSecsSinceEpoch() == sampled(); }));
    EXPECT_EQ(page.freshness()->source(), "renamed");
}

// The note speaks the page's language, whatever the system's locale says.
TEST(MonitorPage, TheFreshnessNoteSpeaksThePagesLanguage) {
    Scene scene;
    scene.pass();
    freshnessLanguages::forEach([&](const freshnessLanguages::Case& c) {
        MonitorPage::Options options = optionsWith(MeterStyle::bars);
        options.language = c.language;
        MonitorPage page(scene.monitor(), std::move(options));
        showAt(page, {1240, 980});
        freshnessLanguages::expectSpoken(page.freshness(), c);
    });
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
    pumpQueued();
    ASSERT_EQ(scroll->viewport()->width(), MonitorPage::wideContent + 2 * MonitorPage::padding);
    EXPECT_TRUE(page.sideColumnBeside());
    EXPECT_EQ(page.sideColumn()->width(), 300);
    EXPECT_GE(page.overviewList()->width(), 560);
    EXPECT_GT(page.sideColumn()->x(), page.overviewList()->x());

    page.resize(atBoundary - 1, 980);
    pumpQueued();
    EXPECT_FALSE(page.sideColumnBeside());
    EXPECT_GT(page.sideColumn()->y(), page.overviewList()->y());
    EXPECT_EQ(page.sideColumn()->width(), page.overviewList()->width());
}

// At a larger text size the side column grows with its texts: beside the list, the health
// button (its longest line) and every other text read whole.
// build/tests/renders/monitor-x<scale>-light.png show the page at each.
TEST(MonitorPage, TheSideColumnGrowsWithTheTextSize) {
    for (const double scale : {1.25, 1.5}) {
        SCOPED_TRACE(testing::Message() << "text scale " << scale);
        const TextScaled text(scale);
        Scene scene;
        scene.change([](VantorSnapshot& s) { s.health = Health{100, {}}; });
        scene.pass();
        MonitorPage page(scene.monitor(), optionsWith(MeterStyle::bars));
        showAt(page, {1400, 980});
        ASSERT_TRUE(page.sideColumnBeside());
        const HealthButton* health = page.sideColumn()->healthButton();
        ASSERT_TRUE(health && health->isVisible());
        EXPECT_GE(health->width(), health->sizeHint().width());
        EXPECT_GT(page.sideColumn()->width(), SideColumn::columnWidth);
        appLabels::expectWhole(page, "monitor page");
        const QString file = rendersFolder() + "/monitor-x" + QString::number(scale) + "-light.png";
        EXPECT_TRUE(TavrinDesignTest::savePicture(page, file)) << file.toStdString();
    }
}

// The overview's titles read whole at every text size up to one and a half: the title
// column is as wide as the widest title, the same for every row laid out wide, at the
// width of a large page and at what a 1366-point screen leaves beside the sidebar.
TEST(MonitorPage, OverviewTitlesReadWholeInOneColumnAtTextScalesUpToOneAndAHalf) {
    for (const double scale : {1.0, 1.25, 1.5}) {
        for (const int width : {1400, 1366 - MainSidebar::maximumWidth}) {
            SCOPED_TRACE(testing::Message() << "text scale " << scale << ", width " << width);
            const TextScaled text(scale);
            Scene scene;
            scene.pass();
            MonitorPage page(scene.monitor(), optionsWith(MeterStyle::bars));
            showAt(page, {width, 760});
            std::optional<QRect> column;
            for (const MonitorModule module : page.rowOrder()) {
                const OverviewRowView* row = page.row(module);
                ASSERT_TRUE(row);
                const QWidget* title = row->title();
                EXPECT_GE(title->width(), title->sizeHint().width()) << row->row().title;
                EXPECT_EQ(labelFit::cutBy(*title), nullptr) << row->row().title;
                if (!row->wide()) continue;
                const QRect at(title->mapTo(row, QPoint(0, 0)), title->size());
                if (!column) column = at;
                EXPECT_EQ(at.x(), column->x()) << row->row().title;
                EXPECT_EQ(at.width(), column->width()) << row->row().title;
            }
        }
    }
}

// Embedded, the page leaves its header to its window: no strip, the pause control and
// the notifications button in the toolbar the window places, and a subtitle naming the
// machine, with the model and chip once the readings have them. On its own it keeps the
// strip and has neither.
TEST(MonitorPage, EmbeddedTheControlsGoToTheToolbarAndTheSubtitleNamesTheMachine) {
    Scene scene;
    scene.change([](VantorSnapshot& s) { s.sensors.reset(); });
    MonitorPage::Options options = optionsWith(MeterStyle::bars);
    options.embedded = true;
    QMainWindow window;
    auto* page = new MonitorPage(scene.monitor(), options);
    window.setCentralWidget(page);
    ASSERT_TRUE(page->toolbar());
    window.addToolBar(page->toolbar());
    page->toolbar()->show();
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1240, 980);
    window.show();
    pumpQueued();

    EXPECT_FALSE(page->headerStrip());
    EXPECT_EQ(page->modelLine(), "");
    const QList<QToolButton*> buttons = page->toolbar()->findChildren<QToolButton*>();
    EXPECT_TRUE(buttons.contains(page->pauseButton()));
    EXPECT_TRUE(buttons.contains(page->notificationsButton()));
    EXPECT_TRUE(page->pauseButton()->isVisible());
    EXPECT_EQ(page->subtitle(), "workstation");
    page->pauseButton()->click();
    EXPECT_TRUE(page->state().paused());
    page->pauseButton()->click();

    scene.change([](VantorSnapshot& s) {
        SensorReport sensors;
        sensors.model = "ThinkStation P360";
        sensors.chip = "Intel Core i7-12700";
        s.sensors = sensors;
    });
    EXPECT_EQ(page->subtitle(), "workstation · ThinkStation P360 · Intel Core i7-12700");

    MonitorPage alone(scene.monitor(), optionsWith(MeterStyle::bars));
    showAt(alone, {1240, 980});
    EXPECT_TRUE(alone.headerStrip());
    EXPECT_FALSE(alone.toolbar());
    EXPECT_EQ(alone.subtitle(), "");
    EXPECT_EQ(alone.modelLine(), "ThinkStation P360 · Intel Core i7-12700");
}

// The health card's advice line follows the assistant link as the monitor publishes it:
// absent before the link's status is read, there once both Claude Code parts are in
// place (and with it the AI section even without AI tasks), gone when one goes.
TEST(MonitorPage, TheAdviceLineComesAndGoesWithTheAssistantLink) {
    claudeHome::Home home;
    const Integration::Setup setup{Integration::Places::of(home.home, home.home / ".config"),
                                   [] { return std::optional<std::string>(); }, 60};
    Scene scene([&](Monitor::Options& o) { o.assistantSetup = [setup] { return setup; }; });
    scene.change([](VantorSnapshot& s) { s.assessment.recommendedBuildThreads = 6; });
    MonitorPage page(scene.monitor(), optionsWith(MeterStyle::bars, OverviewOpen{MonitorModule::health}));
    showAt(page, {1240, 980});
    const HealthCard* card = page.healthCard();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->adviceText());
    EXPECT_FALSE(card->aiSection());

    claudeHome::write(home.home / ".claude.json", R"({"mcpServers":{"tavrin-vantor":{}}})");
    claudeHome::write(home.settings(), claudeHome::settingsWithOurHooks(home.link() + " hook"));
    scene.monitor().refreshIntegration();
    ASSERT_TRUE(pumpUntil([&] { return card->adviceText().has_value(); }));
    EXPECT_EQ(card->adviceText(), "ИИ может параллельно: тяжёлых задач — 2, потоков сборки — 6");
    EXPECT_TRUE(card->aiSection());
    scene.change([](VantorSnapshot& s) { s.assessment.recommendedParallelJobs = 0; });
    EXPECT_EQ(card->adviceText(), "ИИ: новые тяжёлые задачи не запускать");

    claudeHome::write(home.home / ".claude.json", R"({"mcpServers":{}})");
    scene.monitor().refreshIntegration();
    ASSERT_TRUE(pumpUntil([&] { return !card->adviceText().has_value(); }));
    EXPECT_FALSE(card->aiSection());
}

TEST(MonitorPage, TheMainWindowOpensTheDiskCardOnEveryRequestAndIsWatched) {
    Scene scene;
    scene.pass();
    EXPECT_FALSE(scene.monitor().watching());
    MainWindow::show(scene.monitor(), MainSection::overview, MonitorModule::disk);
    MainWindow* window = MainWindow::existing();
    ASSERT_TRUE(window);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    EXPECT_TRUE(pumpUntil([&] { return scene.monitor().watching(); }));
    pumpQueued();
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
