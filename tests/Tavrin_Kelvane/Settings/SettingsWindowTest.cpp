// The settings window: its panes and tabs, where it opens and how it fits a pane, the
// panes' stored values and what the owner's changes store, and the renders of every pane.

#include "EventLoop.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/TextFits.hpp"
#include "TavrinDesign/Appearances.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/Options/CheckRow.hpp"
#include "Tavrin_Kelvane/Options/GuardOptions.hpp"
#include "Tavrin_Kelvane/Settings/ConnectionsPane.hpp"
#include "Tavrin_Kelvane/Settings/GeneralPane.hpp"
#include "Tavrin_Kelvane/Settings/MenuBarPane.hpp"
#include "Tavrin_Kelvane/Settings/NotificationsPane.hpp"
#include "Tavrin_Kelvane/Settings/ProtectionPane.hpp"
#include "Tavrin_Kelvane/Settings/SettingsFit.hpp"
#include "Tavrin_Kelvane/Settings/SettingsGroup.hpp"
#include "Tavrin_Kelvane/Settings/SettingsTabs.hpp"
#include "Tavrin_Kelvane/Settings/SettingsToggle.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>

namespace settingsWindowTest {
namespace {

// Opens the settings document afresh at each call, so a test reads what a pane stored, and writes
// to it, through an object the pane does not hold. Throwing on a failed open ends the calling test
// with a message instead of dereferencing an empty optional.
UserDefaults defaults() {
    std::optional<UserDefaults> d = UserDefaults::open(QueueGuardSettings::suite);
    if (!d) throw std::runtime_error("no settings document");
    return std::move(*d);
}

TEST(SettingsPanes, RawValuesTabsAndThePaneARequestShows) {
    // The raw values are what a request names and what the document keeps, so each one must parse
    // back to the pane it came from.
    for (const SettingsPane pane : SettingsPanes::all())
        EXPECT_EQ(SettingsPanes::parse(SettingsPanes::rawValue(pane)), pane) << SettingsPanes::rawValue(pane);
    // Parsing is exact: "General" and "menubar" differ from a raw value just in case, and "fans "
    // just by its trailing space, yet none of them names a pane.
    for (const char* text : {"", "General", "menubar", "fans ", "tour"})
        EXPECT_EQ(SettingsPanes::parse(text), std::nullopt) << text;
    using enum SettingsPane;
    // The two lists differ in the fans pane alone, and the others keep their order. The terminal
    // pane is in neither, so it has a raw value but no tab.
    EXPECT_EQ(SettingsPanes::visible(true), (std::vector{general, menuBar, notifications, fans, internet, ai, companions}));
    EXPECT_EQ(SettingsPanes::visible(false), (std::vector{general, menuBar, notifications, internet, ai, companions}));
    const struct {
        SettingsPane asked;
        bool hasFans;
        SettingsPane shown;
    } cases[] = {{fans, true, fans},          {fans, false, general},         {terminal, true, general},
                 {companions, true, companions}, {internet, false, internet}, {ai, false, ai}};
    // A request for a pane that has no tab falls back to general: fans without fan control, and
    // terminal even with it. The others come back as asked, with or without fans.
    for (const auto& c : cases)
        EXPECT_EQ(SettingsPanes::shown(c.asked, c.hasFans), c.shown) << SettingsPanes::rawValue(c.asked);
}

// Both dimensions are clamped. A width below 680 grows to 680 and a larger one such as 760 is
// kept. The height is at least 200 and at most the screen's height less a margin: 560 on a 600
// screen becomes 480, and 2000 on a 1000 screen becomes 880, 120 less each time. With no screen
// known the cap is 680, so 900 becomes 680 while 50 still rises to 200.
TEST(SettingsFit, PanesAreAtLeast680WideAndHeldBetween200AndTheScreen) {
    const struct {
        QSize natural;
        std::optional<int> screen;
        QSize fitted;
    } cases[] = {
        {{680, 500}, 1000, {680, 500}},  {{400, 100}, 1000, {680, 200}}, {{760, 560}, 600, {760, 480}},
        {{680, 2000}, 1000, {680, 880}}, {{680, 900}, std::nullopt, {680, 680}},
        {{680, 50}, std::nullopt, {680, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsFit::contentSize(c.natural, c.screen), c.fitted)
            << c.natural.width() << "x" << c.natural.height() << " on " << c.screen.value_or(-1);
}

// A shared monitor for the window, quit at the end.
struct WithMonitor {
    // The scene has to be made before SettingsWindow::show, which opens nothing while there is no
    // monitor.
    WithMonitor() : monitor(quietMonitor()) {}
    // The order matters: the window goes first, because its panes were built on the monitor, and
    // the monitor is told to quit after that. Closing takes effect through the event loop, hence
    // the pump until window() is null. A window left open would also reach the next test, which
    // expects to build its own.
    ~WithMonitor() {
        if (QWidget* w = SettingsWindow::window()) w->close();
        pumpUntil([] { return !SettingsWindow::window(); });
        monitor.willTerminate();
    }
    Monitor monitor;
};

TEST(SettingsWindow, OpensCentredAtGeneralThenReturnsToTheLastPane) {
    WithMonitor scene;
    SettingsWindow::show("");
    QWidget* window = SettingsWindow::window();
    ASSERT_TRUE(window);
    // This pointer belongs to the window now open. Once that window is closed the tabs must be
    // asked for again, as the end of the test does.
    SettingsTabs* tabs = SettingsWindow::tabs();
    EXPECT_EQ(tabs->selected(), SettingsPane::general);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Основные"));
    EXPECT_GE(window->width(), 680);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QPoint off = window->frameGeometry().center() - screen->availableGeometry().center();
        // The length is |dx| + |dy|, so an offset of 3,3 passes and 4,3 does not. The slack leaves
        // room for rounding in the two centres and in the frame.
        EXPECT_LE(off.manhattanLength(), 6) << off.x() << "," << off.y();
    }
    // No fan control on this machine: no fans tab, and asking for it shows the general pane.
    if (!FanController::supported()) {
        // Six is the length of visible(false), so a pane added to that list changes this number
        // too.
        EXPECT_EQ(tabs->panes().size(), 6u);
        EXPECT_FALSE(tabs->tabButton(SettingsPane::fans));
        SettingsWindow::show("fans");
        EXPECT_EQ(tabs->selected(), SettingsPane::general);
    }
    // Switching panes keeps the top edge and retitles the window.
    const int top = window->geometry().top();
    tabs->tabButton(SettingsPane::menuBar)->click();
    EXPECT_EQ(tabs->selected(), SettingsPane::menuBar);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Строка меню"));
    EXPECT_EQ(window->geometry().top(), top);
    // The click stores the raw value at once, without waiting for the window to close. Reopening
    // reads this key.
    EXPECT_EQ(defaults().text("settingsPane"), "menuBar");
    // No pane while open: the current one stays.
    SettingsWindow::show("");
    EXPECT_EQ(tabs->selected(), SettingsPane::menuBar);
    window->close();
    // window() turns null as the close is processed. Calling show before that would find the old
    // window still there and prove nothing about the stored pane.
    ASSERT_TRUE(pumpUntil([] { return !SettingsWindow::window(); }));
    // Built anew: the remembered pane.
    SettingsWindow::show("");
    ASSERT_TRUE(SettingsWindow::tabs());
    EXPECT_EQ(SettingsWindow::tabs()->selected(), SettingsPane::menuBar);
    // A named pane wins over both the remembered one and the one on show, and switches the open
    // window in place.
    SettingsWindow::show("ai");
    EXPECT_EQ(SettingsWindow::tabs()->selected(), SettingsPane::ai);
}

// There is deliberately no WithMonitor here. The test holds as long as scenes of earlier tests in
// the same process have taken their monitors down.
TEST(SettingsWindow, NothingHappensWithoutAMonitor) {
    SettingsWindow::show("general");
    EXPECT_FALSE(SettingsWindow::window());
}

TEST(SettingsWindow, ATallPaneGetsTheScreenAndScrolls) {
    WithMonitor scene;
    SettingsWindow::show("ai");
    SettingsTabs* tabs = SettingsWindow::tabs();
    ASSERT_TRUE(tabs);
    const QScreen* screen = SettingsWindow::window()->screen();
    if (!screen) GTEST_SKIP() << "no screen";
    // The same margin that SettingsFit subtracts, taken from the screen the window is really on.
    const int usable = screen->availableGeometry().height() - SettingsFit::screenMargin;
    const QSize natural = tabs->naturalSize(SettingsPane::ai);
    QScrollArea* area = tabs->scrollArea(SettingsPane::ai);
    // The viewport's height and the scroll bar's range are settled by queued layout work, so
    // neither is read before it has run.
    pumpQueued();
    // The branch is chosen at run time so that the test holds on a screen of any height. With 780
    // usable, a pane of 1000 must be held to 780 and scroll, while one of 700 must be shown whole,
    // give or take a pixel.
    if (natural.height() > usable) {
        EXPECT_LE(area->viewport()->height(), usable);
        EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    } else {
        EXPECT_GE(area->viewport()->height(), natural.height() - 1);
    }
}

// Opened before the popover ever was, the AI pane asks for the link's state itself and
// shows it in place of its waiting bar.
TEST(SettingsWindow, TheAIPaneAsksForTheLinksStateWhenItOpens) {
    WithMonitor scene;
    // The state has to be unknown at this point. Otherwise the value awaited below could have been
    // there before the pane opened, and the wait would prove nothing.
    ASSERT_FALSE(scene.monitor.integration());
    SettingsWindow::show("ai");
    ASSERT_TRUE(SettingsWindow::tabs());
    auto* pane = SettingsWindow::tabs()->content(SettingsPane::ai)->findChild<ConnectionsPane*>();
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pumpUntil([&] { return scene.monitor.integration().has_value(); }));
    // isVisible() is true just for a widget whose whole chain of parents is shown, which holds
    // here because the window is open. Tests that build a bare pane use isVisibleTo instead.
    EXPECT_FALSE(pane->waiting()->isVisible());
    EXPECT_TRUE(pane->stateTitle()->isVisible());
    EXPECT_FALSE(pane->stateTitle()->text().isEmpty());
}

TEST(MenuBarPane, ShowsTheDefaultsAndStoresTheOwnersChanges) {
    MenuBarPane pane;
    QStringList ticked;
    // Collects the labels of the ticked boxes rather than testing one box, so a second metric
    // ticked by default would show up in the list.
    for (const BarMetric metric : allBarMetrics)
        if (pane.metricBox(metric)->isChecked()) ticked << pane.metricBox(metric)->label()->text();
    EXPECT_EQ(ticked, QStringList{"Процессор"});
    EXPECT_TRUE(pane.layoutButton(0)->isChecked());
    EXPECT_EQ(pane.layoutButton(0)->text(), QStringLiteral("Вместе, одним значком"));
    EXPECT_TRUE(pane.networkButton(0)->isChecked());
    EXPECT_EQ(pane.networkButton(0)->text(), QStringLiteral("Сеть цифрами"));
    EXPECT_FALSE(pane.chartsBox()->isChecked());
    EXPECT_EQ(pane.overviewChoice()->checkedButton()->text(), QStringLiteral("Ресурсы"));
    // An absent key and a stored default look the same in the pane. This check tells them apart:
    // building the pane must not write.
    EXPECT_FALSE(defaults().object("barMetrics"));  // shown, not written

    // Unticking the last metric leaves the setting empty; ticking one adds it.
    pane.metricBox(BarMetric::cpu)->box()->click();
    // A stored empty text means no metrics at all. It must not be confused with an unset key,
    // which shows the processor as it did above.
    EXPECT_EQ(defaults().text("barMetrics"), "");
    EXPECT_FALSE(pane.metricBox(BarMetric::cpu)->isChecked());
    pane.metricBox(BarMetric::health)->box()->click();
    pane.metricBox(BarMetric::memory)->box()->click();
    EXPECT_EQ(defaults().text("barMetrics"), "health,memory");
    // Index 0 was the checked default in both groups, so index 1 is a real change and the new
    // value has to be written.
    pane.layoutButton(1)->click();
    pane.networkButton(1)->click();
    pane.chartsBox()->click();
    EXPECT_EQ(defaults().text("barLayout"), "separate");
    EXPECT_EQ(defaults().text("barNetworkStyle"), "bars");
    EXPECT_EQ(defaults().flag("barCharts"), true);

    // A stored "charts" shows as the details, and nothing is written until the owner picks.
    defaults().set("meterStyle", std::string("charts"));
    // A second pane is built because the point is what a pane makes of a value that was stored
    // before it existed.
    MenuBarPane again;
    EXPECT_EQ(again.overviewChoice()->checkedButton()->text(), QStringLiteral("Подробности"));
    // "charts" and "dials" both show as the details, so writing back on load would replace the
    // stored word with another. Picking button 0 is what replaces it, with "bars".
    EXPECT_EQ(defaults().text("meterStyle"), "charts");
    again.overviewChoice()->button(0)->click();
    EXPECT_EQ(defaults().text("meterStyle"), "bars");
}

// An open pane follows its keys written elsewhere (the menu-bar item's "Убрать из панели",
// the command-line tool), so the owner's next click acts on what is shown.
TEST(MenuBarPane, FollowsItsKeysWrittenElsewhereWhileOpen) {
    // The starting values are stored before the pane is built and differ from what the first two
    // cases write, so those two predicates are false until the pane follows.
    defaults().set("barMetrics", std::string("memory,cpu"));
    defaults().set("barLayout", std::string("separate"));
    MenuBarPane pane;
    ASSERT_TRUE(pane.metricBox(BarMetric::cpu)->isChecked());
    ASSERT_TRUE(pane.layoutButton(1)->isChecked());
    const struct {
        const char* key;
        DefaultsValue value;
        // A function rather than a value, because pumpUntil asks it again and again while events
        // run. It refers to the pane above, which outlives the table.
        std::function<bool()> shown;
    } cases[] = {
        {"barMetrics", std::string("memory"),
         [&] { return !pane.metricBox(BarMetric::cpu)->isChecked() && pane.metricBox(BarMetric::memory)->isChecked(); }},
        {"barLayout", std::string("together"), [&] { return pane.layoutButton(0)->isChecked(); }},
        {"barNetworkStyle", std::string("bars"), [&] { return pane.networkButton(1)->isChecked(); }},
        {"barCharts", true, [&] { return pane.chartsBox()->isChecked(); }},
        {"meterStyle", std::string("dials"),
         [&] { return pane.overviewChoice()->checkedButton()->text() == QStringLiteral("Подробности"); }},
    };
    for (const auto& c : cases) {
        // The write goes through a separately opened document, not through the pane, so the pane
        // can learn of it just by watching the key. The news arrives through the event loop.
        defaults().set(c.key, c.value);
        EXPECT_TRUE(pumpUntil(c.shown)) << c.key;
    }
}

TEST(NotificationsPane, RulesTheIgnoredTunnelsAndWatchingThemAll) {
    WithMonitor scene;
    // Stored out of order on purpose: the line below shows the names sorted, as Office, tun0, wg1.
    defaults().set("vpnIgnored", DefaultsTexts{{"wg1", "tun0", "Office"}});
    NotificationsPane pane(scene.monitor);
    for (const AlertRule rule : AlertRules::allCases) {
        // These two rules are opt-in. A rule added to allCases is expected to be on by default
        // unless it is named here too.
        const bool offByDefault = rule == AlertRule::cpuBusy || rule == AlertRule::offline;
        EXPECT_EQ(pane.ruleBox(rule)->isChecked(), !offByDefault) << rawValue(rule);
    }
    pane.ruleBox(AlertRule::hot)->box()->click();
    // The first change writes the full set of rules that are still on, not just the one that
    // changed. The two that were off from the start are therefore missing from it as well as the
    // one just unticked.
    EXPECT_EQ(defaults().text("alertRules"), "memoryPressure,batteryLow,deviceBattery,drive");
    EXPECT_FALSE(pane.ruleBox(AlertRule::hot)->isChecked());
    // No snapshot with a UPS: no power group.
    EXPECT_FALSE(pane.powerGroup()->isVisibleTo(&pane));
    EXPECT_TRUE(pane.vpnNotify()->check()->isChecked());
    ASSERT_TRUE(pane.ignoredLine()->isVisibleTo(&pane));
    EXPECT_EQ(pane.ignoredLine()->text(), QStringLiteral("Не следить: Office, tun0, wg1"));
    pane.watchAllLink()->click();
    EXPECT_FALSE(pane.ignoredLine()->isVisibleTo(&pane));
    // Watching them all removes the key rather than storing an empty list.
    EXPECT_FALSE(defaults().object("vpnIgnored"));
    pane.vpnNotify()->check()->box()->click();
    EXPECT_EQ(defaults().flag("vpnNotify"), false);
    // The rules written elsewhere while the pane is open.
    defaults().set("alertRules", std::string("hot,offline"));
    // Each box must match, not just the two named: hot comes back on, offline turns on, and the
    // rules left ticked earlier turn off. A pane that merely added rules would keep the wait going
    // until it gives up.
    EXPECT_TRUE(pumpUntil([&] {
        for (const AlertRule rule : AlertRules::allCases)
            if (pane.ruleBox(rule)->isChecked() != (rule == AlertRule::hot || rule == AlertRule::offline)) return false;
        return true;
    }));
}

TEST(ProtectionPane, TheGuardIsOnUntilUntickedAndItsOptionsFollow) {
    // Declared before the pane that is built on it, so it is destroyed after the pane.
    FanController fans;
    ProtectionPane pane(fans);
    EXPECT_TRUE(pane.guardToggle()->check()->isChecked());
    EXPECT_TRUE(pane.guardOptions()->isVisibleTo(&pane));
    EXPECT_TRUE(GuardOptions::storedSimulators().get());
    EXPECT_EQ(GuardOptions::storedCeiling().get(), 12288);
    pane.guardToggle()->check()->box()->click();
    EXPECT_EQ(defaults().flag("overloadGuard"), false);
    // Checked without pumping: a click runs its handlers before it returns, so the options must
    // already be hidden.
    EXPECT_FALSE(pane.guardOptions()->isVisibleTo(&pane));
    pane.guardToggle()->check()->box()->click();
    // Ticking again stores an explicit true and does not just drop the key, although an absent key
    // also shows the guard as on.
    EXPECT_EQ(defaults().flag("overloadGuard"), true);
    EXPECT_TRUE(pane.guardOptions()->isVisibleTo(&pane));
}

// The switch follows a change written elsewhere while the pane is shown: the first-run
// tour's switch, or another program writing the settings document.
TEST(ProtectionPane, TheGuardSwitchFollowsAChangeMadeElsewhere) {
    FanController fans;
    ProtectionPane pane(fans);
    ASSERT_TRUE(pane.guardToggle()->check()->isChecked());
    defaults().set("overloadGuard", false);
    // Unlike a click, a write from outside reaches the switch later, through the event loop. The
    // options are checked after the wait because they follow the switch.
    EXPECT_TRUE(pumpUntil([&] { return !pane.guardToggle()->check()->isChecked(); }));
    EXPECT_FALSE(pane.guardOptions()->isVisibleTo(&pane));
    defaults().set("overloadGuard", true);
    EXPECT_TRUE(pumpUntil([&] { return pane.guardToggle()->check()->isChecked(); }));
    EXPECT_TRUE(pane.guardOptions()->isVisibleTo(&pane));
    // The queue's options follow too.
    const QComboBox* slots = pane.queueOptions()->findChild<QComboBox*>();
    ASSERT_NE(slots, nullptr);
    // Confirms the starting value, and with it that the first combo box found is the one for the
    // slots. The wait below tells something as long as the default is not 3.
    ASSERT_EQ(slots->currentData().toLongLong(), QueueGuardSettings::defaultSlots);
    defaults().set(QueueGuardSettings::slotsKey, std::int64_t{3});
    EXPECT_TRUE(pumpUntil([&] { return slots->currentData().toLongLong() == 3; }));
}

TEST(GeneralPane, TheUpdateLineNamesTheUpdateHostWhenThereIsOne) {
    // A static function of the host alone, so no pane or monitor is needed. With a host, its name
    // is put in after "Раз в день"; without one that phrase ends the sentence.
    EXPECT_EQ(GeneralPane::updatesWhy(""), QStringLiteral("Раз в день. Установка — только по вашему нажатию."));
    EXPECT_EQ(GeneralPane::updatesWhy("updates.example.org"),
              QStringLiteral("Раз в день, на updates.example.org. Установка — только по вашему нажатию."));
}

TEST(GeneralPane, TheLaunchAndUpdateSwitchesStoreTheirKeys) {
    WithMonitor scene;
    GeneralPane pane(scene.monitor);
    // The two switches start in opposite states, so one click on each must store true for the
    // first and false for the second. Swapped keys would fail both checks.
    EXPECT_FALSE(pane.atLaunchToggle()->check()->isChecked());
    EXPECT_TRUE(pane.updatesToggle()->check()->isChecked());
    pane.atLaunchToggle()->check()->box()->click();
    pane.updatesToggle()->check()->box()->click();
    EXPECT_EQ(defaults().flag("monitorAtLaunch"), true);
    EXPECT_EQ(defaults().flag("autoCheckUpdates"), false);
    // Written elsewhere while the pane is open: the tour, or another copy.
    defaults().set("monitorAtLaunch", false);
    EXPECT_TRUE(pumpUntil([&] { return !pane.atLaunchToggle()->check()->isChecked(); }));
}

// Every pane of the window in a frame of each appearance, at the size the pane asks for.
// Each check row's words end beside its box: at its left in right to left, whatever language
// they are in (a Russian label once stood flush left, 300 px from its box at the right).
void expectLabelsByTheirBoxes(QWidget& pane, Qt::LayoutDirection direction) {
    int seen = 0;
    for (CheckRow* row : pane.findChildren<CheckRow*>()) {
        // Hidden rows have no settled geometry to measure, and a row without text has no ink to
        // find.
        if (!row->isVisibleTo(&pane) || row->label()->text().isEmpty()) continue;
        const QImage words = row->label()->grab().toImage();
        // Samples the background in the corner the words should not reach: the left one in right
        // to left, the right one otherwise. Reading it from the picture lets the same test serve
        // light and dark.
        const QColor ground = words.pixelColor(direction == Qt::RightToLeft ? 0 : words.width() - 1, 0);
        const TavrinDesignTest::InkSpan ink = TavrinDesignTest::inkSpan(words, 0, words.height(), [&](QColor c) {
            // Lightness runs from 0 to 255. A difference above 80 counts as ink in either
            // appearance and passes over the faintest edges of smoothed letters.
            return std::abs(c.lightness() - ground.lightness()) > 80;
        });
        // A failed ASSERT returns from this helper alone, and the render that called it goes on.
        ASSERT_FALSE(ink.empty()) << row->label()->text().toStdString();
        const QRect box = row->box()->geometry();
        // Measured from the drawn words, not from the label, which may be much wider than its
        // text. In right to left, a box at 300 with a label at 40 and ink ending at 250 gives 300
        // - 290 = 10. Words flush left with ink ending at 30 give 230 and fail.
        const int gap = direction == Qt::RightToLeft ? box.left() - (row->label()->x() + ink.right)
                                                     : row->label()->x() + ink.left - box.right();
        EXPECT_GE(gap, 0) << row->label()->text().toStdString();
        EXPECT_LE(gap, 16) << row->label()->text().toStdString();
        ++seen;
    }
    // Without this a pane in which no row qualified would pass unmeasured.
    EXPECT_GT(seen, 0);
}

void renderPanes(const QString& suffix, Qt::LayoutDirection direction, const std::vector<SettingsPane>& panes) {
    WithMonitor scene;
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const SettingsPane pane : panes) {
        for (const bool dark : {false, true}) {
            QWidget frame;
            frame.setLayoutDirection(direction);
            frame.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
            frame.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&frame);
            layout->setContentsMargins(0, 0, 0, 0);
            // Owned by the frame, so each round's tabs go with it at the end of the round, while
            // the scene and its monitor last through all of them.
            auto* tabs = new SettingsTabs(scene.monitor, true, &frame);
            layout->addWidget(tabs);
            // Must be set before show(): the frame then counts as shown and is laid out, but no
            // window appears on the screen.
            frame.setAttribute(Qt::WA_DontShowOnScreen);
            frame.show();
            tabs->select(pane);
            pumpQueued();
            const QSize natural = tabs->naturalSize(pane);
            // Tabs less scroll area is the height of everything around the pane. With tabs of 600,
            // an area of 540 and a pane of 900, the frame becomes 900 + 60 + 4 = 964, so the pane
            // fits without scrolling. The width can grow here but not shrink.
            frame.resize(std::max(frame.width(), natural.width() + 20), natural.height() + tabs->height() -
                                                                              tabs->scrollArea(pane)->height() + 4);
            // The resize has to reach the pane before its texts are checked and drawn, or they
            // would be judged at the old size.
            pumpQueued();
            EXPECT_EQ(cutTexts(*tabs->content(pane)), QStringList()) << SettingsPanes::rawValue(pane);
            // The helper fails on a pane with no visible labelled row, so it is called just for
            // panes known to have some.
            if (pane == SettingsPane::general || pane == SettingsPane::notifications)
                expectLabelsByTheirBoxes(*tabs->content(pane), direction);
            // Gives names such as settings-general-dark-he.png. fromUtf8 gets a bare pointer and
            // reads up to the terminator, so rawValue has to refer to null-terminated text.
            const QString file = folder + "/settings-" + QString::fromUtf8(SettingsPanes::rawValue(pane).data()) +
                                 (dark ? "-dark" : "-light") + suffix + ".png";
            EXPECT_TRUE(TavrinDesignTest::savePicture(frame, file)) << file.toStdString();
        }
    }
}

TEST(SettingsWindow, RendersEveryPane) {
    // The locale object must be alive while the panes are built and drawn, so it is made before
    // the call. visible(true) brings in the fans pane whether or not this machine has fan control.
    TavrinDesignTest::DefaultLocale russian(TavrinDesignTest::russian());
    renderPanes("", Qt::LeftToRight, SettingsPanes::visible(true));
}

TEST(SettingsWindow, RendersTheGeneralAndNotificationsPanesRightToLeft) {
    TavrinDesignTest::DefaultLocale hebrew(TavrinDesignTest::hebrew());
    // The suffix keeps these pictures from overwriting the left-to-right ones of the same panes.
    renderPanes("-he", Qt::RightToLeft, {SettingsPane::general, SettingsPane::notifications});
}

}  // namespace
}  // namespace settingsWindowTest
