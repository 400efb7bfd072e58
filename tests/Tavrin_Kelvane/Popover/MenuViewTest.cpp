// The popover from outside: real widgets offscreen over a monitor of fixture samples.
// Its pages and keys, what it shows before the first sample, the slots, the disk row,
// the queue link, the notices and the footer.

#include "PopoverScene.hpp"
#include "Tavrin_Kelvane/FreshnessLanguages.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/TextScaled.hpp"
#include "LabelFit.hpp"
#include "TestApps.hpp"

#include "TavrinDesign/Appearances.hpp"
#include "TavrinDesign/FreshnessLabel.hpp"
#include "TavrinDesign/Renders.hpp"
#include "Tavrin_Kelvane/Apps/AppsPage.hpp"
#include "Tavrin_Kelvane/DiskPower/DiskTroubleButton.hpp"
#include "Tavrin_Kelvane/Guard/GuardLine.hpp"
#include "Tavrin_Kelvane/LoadStatus/KelvaneSlots.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/MenuBar/LinkButton.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardController.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardLine.hpp"
#include "Tavrin_Kelvane/Popover/IgnoredQuitBanner.hpp"
#include "Tavrin_Kelvane/Popover/LoadNotices.hpp"
#include "Tavrin_Kelvane/Popover/LoadPage.hpp"
#include "Tavrin_Kelvane/Popover/MenuView.hpp"
#include "Tavrin_Kelvane/Popover/PopoverFooter.hpp"
#include "Tavrin_Kelvane/Popover/QueueLink.hpp"
#include "Tavrin_Kelvane/Popover/ResourceBlock.hpp"
#include "Tavrin_Kelvane/Popover/RowButton.hpp"
#include "Tavrin_Kelvane/Popover/SubPageHeader.hpp"
#include "Tavrin_Kelvane/Popover/VolumeRow.hpp"
#include "Tavrin_Kelvane/Queue/HealthButton.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "Tavrin_Kelvane/SmallViews/ResourceBar.hpp"
#include "Platform/UserDefaults.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>

namespace menuViewTest {
namespace {

using namespace popoverScene;

// Where the buttons led, in order.
struct Asked {
    std::vector<std::string> calls;
    PopoverActions actions() {
        PopoverActions a;
        a.openMain = [this](std::optional<MainSection> section, std::optional<std::string> volume) {
            std::string call = "main";
            if (section) call += " " + std::to_string(static_cast<int>(*section));
            if (volume) call += " " + *volume;
            calls.push_back(call);
        };
        a.openSettings = [this](std::optional<std::string> pane) { calls.push_back("settings " + pane.value_or("-")); };
        a.openModule = [this](MonitorModule module) {
            calls.push_back("module " + std::string(MonitorModules::rawValue(module)));
        };
        a.quit = [this] { calls.push_back("quit"); };
        return a;
    }
};

std::string mainCall(MainSection section, std::string volume = {}) {
    return "main " + std::to_string(static_cast<int>(section)) + (volume.empty() ? "" : " " + volume);
}

// A shown view of its own, as the popover holds it.
struct Shown {
    explicit Shown(Monitor& monitor, MenuView::Options options = {}) : view(monitor, std::move(options)) {
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        view.refresh();
    }
    ~Shown() { view.close(); }
    MenuView view;
};

// The popover of a menu-bar item over the scene, after its first pass.
struct ItemPopover {
    ItemPopover() { scene.pass(); }
    ~ItemPopover() { popover.close(); }
    // Opens it as a click on the item does, at least as long after it closed as a new
    // click needs; `active`: it has the keyboard.
    void open(bool active = false) {
        QThread::msleep(350);
        popover.toggle(QPoint(400, 24));
        ASSERT_TRUE(popover.isVisible());
        if (active) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&popover, static_cast<int>(eventPatience * 1000)));
        }
    }
    Scene scene;
    MenuBarPopover popover{scene.monitor()};
    MenuView& view = popover.view();
};

TEST(MenuView, BeforeTheFirstSampleItShowsABusyBarAndTheFootersButtonsOnly) {
    Monitor::Options o = quietMonitor();
    o.sample = []() -> VantorSnapshot { throw std::runtime_error("no sample yet"); };
    Monitor monitor(std::move(o));
    Asked asked;
    MenuView::Options options;
    options.actions = asked.actions();
    Shown shown(monitor, options);
    EXPECT_FALSE(shown.view.busyBar()->isHidden());
    EXPECT_TRUE(shown.view.loadPage()->isHidden());
    EXPECT_TRUE(shown.view.systemPage()->isHidden());
    EXPECT_TRUE(shown.view.appsPage()->isHidden());
    EXPECT_EQ(shown.view.footer()->freshness(), nullptr);
    EXPECT_FALSE(shown.view.footer()->openButton()->isHidden());
    shown.view.footer()->quitButton()->click();
    shown.view.footer()->openButton()->click();
    EXPECT_EQ(asked.calls, (std::vector<std::string>{"quit", "main"}));
    monitor.willTerminate();
}

TEST(MenuView, SystemThenCloseAndReopenStartsOnTheLoadPage) {
    ItemPopover item;
    item.open();
    MenuView& view = item.view;
    EXPECT_EQ(view.page(), MenuPage::load);
    EXPECT_FALSE(view.loadPage()->isHidden());
    view.loadPage()->systemLink()->click();
    EXPECT_EQ(view.page(), MenuPage::system);
    EXPECT_FALSE(view.systemPage()->isHidden());
    EXPECT_TRUE(view.loadPage()->isHidden());
    item.popover.close();
    item.open();
    EXPECT_EQ(view.page(), MenuPage::load);
    EXPECT_FALSE(view.loadPage()->isHidden());
    EXPECT_TRUE(view.systemPage()->isHidden());
}

TEST(MenuView, BackAndTheLeftArrowReturnToTheLoadPage) {
    ItemPopover item;
    item.open(true);
    MenuView& view = item.view;
    MenuBarPopover& popover = item.popover;
    for (const bool byKey : {false, true}) {
        view.loadPage()->allProgramsLink()->click();
        ASSERT_EQ(view.page(), MenuPage::apps);
        auto headers = view.appsPage()->findChildren<SubPageHeader*>();
        ASSERT_EQ(headers.size(), 1);
        EXPECT_EQ(headers.front()->title(), QStringLiteral("Программы"));
        if (byKey) QTest::keyClick(&popover, Qt::Key_Left);
        else headers.front()->backButton()->click();
        // A key clicks its button as a person's click does, after a moment.
        EXPECT_TRUE(pumpUntil([&] { return view.page() == MenuPage::load; })) << (byKey ? "left arrow" : "Назад");
    }
    // On the load page the left arrow changes nothing.
    QTest::keyClick(&popover, Qt::Key_Left);
    pumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(view.page(), MenuPage::load);
}

TEST(MenuView, CtrlCommaAndCtrlOOpenTheSettingsAndMainWindowsFromEveryPage) {
    ItemPopover item;
    MenuBarPopover& popover = item.popover;
    for (const bool onSystem : {false, true}) {
        item.open(true);
        if (onSystem) item.view.loadPage()->systemLink()->click();
        QTest::keyClick(&popover, Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_TRUE(SettingsWindow::window());
        EXPECT_TRUE(SettingsWindow::window()->isVisible());
        EXPECT_FALSE(popover.isVisible());  // it closes first
        SettingsWindow::window()->close();

        item.open(true);
        if (onSystem) item.view.loadPage()->systemLink()->click();
        QTest::keyClick(&popover, Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(pumpUntil([] { return MainWindow::existing() && MainWindow::existing()->isVisible(); }));
        EXPECT_TRUE(MainWindow::existing()->isVisible());
        EXPECT_FALSE(popover.isVisible());
        MainWindow::existing()->close();
    }
}

TEST(MenuView, TwoSlotsWithOneJobRunningHereReadAsOneElementZeroOfTwo) {
    queueScene::Sleeper holder;
    queueScene::storeTickets({queueScene::running("a", 60, holder.pid())});
    Scene scene;
    scene.pass();
    ASSERT_EQ(scene.monitor().jobQueue().size(), 1u);
    Shown shown(scene.monitor());
    QWidget* slots = shown.view.loadPage()->slotsView();
    ASSERT_TRUE(slots);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(slots);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Свободно для задач ИИ"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("0 из 2"));
    EXPECT_EQ(element->childCount(), 0);
    // The ceiling is read afresh on every redraw.
    UserDefaults::open(QueueGuardSettings::suite)->set("queueSlots", std::int64_t{3});
    scene.change([](VantorSnapshot& s) { s.assessment.admissionSlots = 3; });
    element = QAccessible::queryAccessibleInterface(shown.view.loadPage()->slotsView());
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("2 из 3"));
}

TEST(MenuView, TheFooterNamesTheHostOfMachineInfoAndTurnsStaleAfter30Seconds) {
    const std::filesystem::path info = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "machine-info";
    std::filesystem::create_directories(info.parent_path());
    std::ofstream(info) << "PRETTY_HOSTNAME=\"Owner's workstation\"\nCHASSIS=desktop\n";
    Scene scene;
    scene.pass();
    Date now = scene.monitor().snapshot()->metrics.timestamp;
    MenuView::Options options;
    options.machineInfo = info;
    options.now = [&now] { return now; };
    Shown shown(scene.monitor(), options);
    TavrinDesign::TavrinFreshness* note = shown.view.footer()->freshness();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->source(), QStringLiteral("Owner's workstation"));
    EXPECT_DOUBLE_EQ(note->staleAfter(), 30);
    EXPECT_FALSE(note->isStale());
    now += std::chrono::seconds(30);
    shown.view.refresh();
    EXPECT_FALSE(shown.view.footer()->freshness()->isStale());
    now += std::chrono::seconds(1);
    shown.view.refresh();
    EXPECT_TRUE(shown.view.footer()->freshness()->isStale());
}

// The footer's note speaks the popover's language, whatever the system's locale says.
TEST(MenuView, TheFootersNoteSpeaksThePopoversLanguage) {
    Scene scene;
    scene.pass();
    freshnessLanguages::forEach([&](const freshnessLanguages::Case& c) {
        MenuView::Options options;
        options.language = c.language;
        Shown shown(scene.monitor(), options);
        freshnessLanguages::expectSpoken(shown.view.footer()->freshness(), c);
    });
}

TEST(MenuView, TheDiskRowFoldsTheOtherVolumesOrOpensTheDiskSection) {
    Scene scene;
    scene.pass();
    Asked asked;
    MenuView::Options options;
    options.actions = asked.actions();
    Shown shown(scene.monitor(), options);
    ResourceBlock* block = shown.view.loadPage()->resources();
    EXPECT_EQ(block->disk()->disclosure(), std::optional<bool>(false));
    EXPECT_TRUE(block->volumeList()->isHidden());
    block->diskButton()->click();
    EXPECT_TRUE(shown.view.disksOpen());
    EXPECT_EQ(block->disk()->disclosure(), std::optional<bool>(true));
    ASSERT_FALSE(block->volumeList()->isHidden());
    ASSERT_EQ(block->volumeRows().size(), 1u);  // the boot volume is never listed
    VolumeRow* archive = block->volumeRows().at("/media/owner/Archive");
    EXPECT_EQ(archive->usage(), QStringLiteral("800.0 ГБ из 2.0 ТБ · свободно 1.2 ТБ"));
    archive->click();
    block->diskButton()->click();
    EXPECT_TRUE(block->volumeList()->isHidden());
    EXPECT_FALSE(shown.view.disksOpen());
    // Closing folds them again.
    block->diskButton()->click();
    shown.view.closed();
    EXPECT_FALSE(shown.view.disksOpen());

    // With the boot volume alone there is nothing to fold: the click opens the disk section.
    scene.change([](VantorSnapshot& s) { s.metrics.volumes.resize(1); });
    shown.view.refresh();
    EXPECT_EQ(block->disk()->disclosure(), std::nullopt);
    block->diskButton()->click();
    EXPECT_EQ(asked.calls, (std::vector<std::string>{mainCall(MainSection::disk, "/media/owner/Archive"),
                                                     mainCall(MainSection::disk)}));
    // No volumes at all: no disk row and no low-space links.
    scene.change([](VantorSnapshot& s) { s.metrics.volumes.clear(); });
    shown.view.refresh();
    EXPECT_TRUE(block->diskButton()->isHidden());
    EXPECT_TRUE(shown.view.loadPage()->notices()->lowSpaceLinks()->isHidden());
}

// Whether anything but the background is drawn in the columns [from, to) of the pixel
// rows [0, lines).
bool inked(const QImage& image, int from, int to, int lines) {
    const QRgb background = image.pixel(image.width() / 2, image.height() - 1);
    for (int y = 0; y < std::min(lines, image.height()); ++y) {
        for (int x = std::max(from, 0); x < std::min(to, image.width()); ++x) {
            if (image.pixel(x, y) != background) return true;
        }
    }
    return false;
}

TEST(MenuView, AVolumesNameStandsBesideItsSymbolInEitherDirection) {
    const struct {
        Qt::LayoutDirection direction;
        int width;
        bool oneLine;
    } cases[] = {{Qt::LeftToRight, 600, true},
                 {Qt::RightToLeft, 600, true},
                 {Qt::LeftToRight, 200, false},
                 {Qt::RightToLeft, 200, false}};
    for (const auto& c : cases) {
        // The direction comes from the popover around the row, as on the load page, and the
        // row is pictured as the documentation pictures it.
        QWidget frame;
        frame.setLayoutDirection(c.direction);
        frame.setPalette(TavrinDesignTest::lightPalette());
        frame.setAutoFillBackground(true);
        VolumeRow& row = *new VolumeRow("/media/owner/Photos", &frame);
        row.set("Photos", "969.0 ГБ из 1000.0 ГБ · свободно 31.0 ГБ", 0.97);
        const QSize size(c.width, row.heightForWidth(c.width));
        row.setGeometry(QRect(QPoint(0, 0), size));
        ASSERT_EQ(row.oneLine(), c.oneLine) << c.width;
        const QImage image = TavrinDesignTest::render(frame, size);
        // Just past the symbol (16 wide) and its 6-point gap, the name's first letters.
        const int line = QFontMetrics(row.font()).height() - 2;
        const bool rtl = c.direction == Qt::RightToLeft;
        const int from = rtl ? c.width - 22 - 6 : 22;
        EXPECT_TRUE(inked(image, from, from + 6, line))
            << (rtl ? "right to left" : "left to right") << ", " << c.width << " wide";
    }
}

TEST(MenuView, TheQueueLinkCountsTheJobsWarnsOfSilentSimulatorsAndOpensTheQueue) {
    queueScene::Sleeper a, b, c;
    queueScene::storeTickets({queueScene::running("r1", 60, a.pid()), queueScene::running("r2", 30, b.pid()),
                              queueScene::waiting("w1", 20, c.pid())});
    Scene scene;
    scene.pass();
    Asked asked;
    MenuView::Options options;
    options.actions = asked.actions();
    Shown shown(scene.monitor(), options);
    QueueLink* link = shown.view.loadPage()->queueLink();
    EXPECT_EQ(link->summary(), QStringLiteral("идёт 2 · ждёт 1"));
    EXPECT_FALSE(link->warns());
    link->click();
    EXPECT_EQ(asked.calls, std::vector<std::string>{mainCall(MainSection::queue)});
    // The simulator service stopped answering: the link warns; unavailable is no warning.
    SimHealth health;
    health.state = SimHealth::State::notResponding;
    health.checked = Clock::now();
    health.save();
    scene.pass();
    EXPECT_TRUE(link->warns());
    health.state = SimHealth::State::unavailable;
    health.save();
    queueScene::storeTickets({});
    scene.pass();
    EXPECT_FALSE(link->warns());
    EXPECT_EQ(link->summary(), QStringLiteral("пусто"));
}

TEST(MenuView, TheNoticesShowWhatHoldsAndLeaveOutWhatDoesNot) {
    Scene scene;
    scene.pass();
    Asked asked;
    MenuView::Options options;
    options.actions = asked.actions();
    Shown shown(scene.monitor(), options);
    LoadPage* page = shown.view.loadPage();
    // Score 84: the health button; 9 GB free: the low-space links.
    EXPECT_FALSE(page->healthButton()->isHidden());
    EXPECT_FALSE(page->notices()->lowSpaceLinks()->isHidden());
    EXPECT_TRUE(page->notices()->lowPowerLine()->isHidden());
    EXPECT_TRUE(page->guardLine()->isHidden());
    EXPECT_TRUE(page->ignoredQuitBanner()->isHidden());
    EXPECT_TRUE(page->diskTrouble()->isHidden());  // no drive readings
    EXPECT_TRUE(page->notices()->movedRows().empty());
    for (LinkButton* link : page->notices()->lowSpaceLinks()->findChildren<LinkButton*>()) link->click();
    EXPECT_EQ(asked.calls, (std::vector<std::string>{mainCall(MainSection::cleanup), mainCall(MainSection::disk)}));
    // Disk trouble opens the monitor page at the disk card.
    page->diskTrouble()->click();
    EXPECT_EQ(asked.calls.back(), "module disk");

    scene.change([](VantorSnapshot& s) {
        s.health->score = 100;
        s.metrics.lowPowerMode = true;
        s.metrics.volumes[0].freeBytes = 15 * gb;
        s.sensors->cpuCelsius.reset();
    });
    EXPECT_TRUE(page->healthButton()->isHidden());
    EXPECT_TRUE(page->notices()->lowSpaceLinks()->isHidden());
    EXPECT_FALSE(page->notices()->lowPowerLine()->isHidden());
    EXPECT_TRUE(page->resources()->temperature()->isHidden());
    scene.change([](VantorSnapshot& s) { s.health.reset(); });
    EXPECT_TRUE(page->healthButton()->isHidden());
    UserDefaults::open(QueueGuardSettings::suite)->set("lowDiskGB", std::int64_t{30});
    shown.view.refresh();
    EXPECT_FALSE(page->notices()->lowSpaceLinks()->isHidden());

    // The guard's line while it acts.
    OverloadGuard slowing;
    slowing.slowing = true;
    slowing.slowingSince = Clock::now();
    scene.monitor().applyOverloadGuard({}, slowing, "vantor");
    EXPECT_FALSE(page->guardLine()->isHidden());
    scene.monitor().applyOverloadGuard({}, OverloadGuard{}, "vantor");
    EXPECT_TRUE(page->guardLine()->isHidden());

    // The gear opens the settings at the pane seen last.
    page->gear()->click();
    EXPECT_EQ(asked.calls.back(), "settings -");
}

// The internet guard's line among the load page's notices: none while the guard is off
// or calm, its state while it needs the owner, and a click leads to its settings pane.
TEST(MenuView, TheInternetGuardsLineShowsWhileTheGuardNeedsTheOwner) {
    Scene scene([](Monitor::Options& o) {
        o.netGuard = [](Monitor&) {
            NetGuardController::Options guard;
            guard.preview = true;
            return std::make_unique<NetGuardController>(std::move(guard));
        };
    });
    scene.pass();
    Asked asked;
    MenuView::Options options;
    options.actions = asked.actions();
    Shown shown(scene.monitor(), options);
    NetGuardLine* line = shown.view.loadPage()->netGuardLine();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isHidden());

    NetGuardStatus status;
    status.paused = true;
    scene.monitor().netGuard().preview(status, {}, {});
    EXPECT_TRUE(line->isHidden()) << "the guard is off";
    status.enabled = true;
    scene.monitor().netGuard().preview(status, {}, {});
    pumpQueued();
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->text(), QStringLiteral("Сторож на паузе: подключение выбирает система."));
    line->click();
    EXPECT_EQ(asked.calls, std::vector<std::string>{"settings internet"});

    status.paused = false;
    scene.monitor().netGuard().preview(status, {}, {});  // still looking for a link: calm
    EXPECT_TRUE(line->isHidden());
}

TEST(MenuView, TheProgramsPageHasItsHeaderAndAMenuMadeWithTheLogPageShowsTheLoadPage) {
    Scene scene;
    scene.pass();
    MenuView::Options options;
    options.page = MenuPage::log;
    Shown shown(scene.monitor(), options);
    EXPECT_FALSE(shown.view.loadPage()->isHidden());
    options.page = MenuPage::apps;
    Shown apps(scene.monitor(), options);
    EXPECT_FALSE(apps.view.appsPage()->isHidden());
    EXPECT_TRUE(apps.view.loadPage()->isHidden());
}

// The programs page's two links read whole at every text scale: where the page's width
// does not hold both side by side, the second goes under the first
// (build/tests/renders/popover-programs-x<100|125|150>.png).
TEST(MenuView, TheProgramsPagesLinksReadWholeAtTextScalesUpToOneAndAHalf) {
    Scene scene;
    scene.pass();
    for (const double scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE("x" + std::to_string(scale));
        const TextScaled text(scale);
        MenuView::Options options;
        options.page = MenuPage::apps;
        Shown apps(scene.monitor(), options);
        apps.view.adjustSize();
        const auto* page = apps.view.findChild<AppsPage*>();
        ASSERT_TRUE(page);
        const QPushButton* uninstall = page->uninstallLink();
        const QPushButton* updates = page->updatesLink();
        for (const QPushButton* link : {uninstall, updates}) {
            EXPECT_GE(link->width(), link->sizeHint().width()) << labelFit::describe(*link);
            EXPECT_GE(link->height(), link->sizeHint().height()) << labelFit::describe(*link);
            if (const QWidget* around = labelFit::cutBy(*link))
                ADD_FAILURE() << labelFit::describe(*link) << " cut by " << labelFit::describe(*around);
        }
        const QRect first(uninstall->mapTo(page, QPoint(0, 0)), uninstall->size());
        const QRect second(updates->mapTo(page, QPoint(0, 0)), updates->size());
        EXPECT_FALSE(first.intersects(second));
        // Side by side while they fit, else one under the other at the leading edge.
        const bool sideBySide = first.top() == second.top();
        EXPECT_EQ(sideBySide, uninstall->sizeHint().width() + AppsPage::linkSpacing + updates->sizeHint().width() <=
                                  page->width());
        if (!sideBySide) {
            EXPECT_GT(second.top(), first.bottom());
            EXPECT_EQ(second.left(), first.left());
        }
        EXPECT_TRUE(TavrinDesignTest::savePicture(
            apps.view, rendersFolder() + QStringLiteral("/popover-programs-x%1.png").arg(std::lround(scale * 100))));
    }
}

// A link drawn in a window of that direction, in an application that runs in it as a
// Hebrew run does.
QImage linkDrawn(Qt::LayoutDirection direction, const QString& title) {
    QGuiApplication::setLayoutDirection(direction);
    QImage picture;
    {
        QWidget frame;
        frame.setLayoutDirection(direction);
        auto* link = new LinkButton(title, &frame);
        frame.setAttribute(Qt::WA_DontShowOnScreen);
        frame.show();
        picture = link->grab().toImage();
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    return picture;
}

// A link's words read the same way in a right-to-left window: the ellipsis stays at the
// end of "Удалить программу…". A forward chevron turns round and goes to the left.
TEST(MenuView, ALinksWordsReadTheSameInARightToLeftApplication) {
    for (const QString& title : {QStringLiteral("Удалить программу…"), QStringLiteral("Обновления программ…")})
        EXPECT_EQ(linkDrawn(Qt::RightToLeft, title), linkDrawn(Qt::LeftToRight, title)) << title.toStdString();
    EXPECT_NE(linkDrawn(Qt::RightToLeft, QStringLiteral("Все программы ›")),
              linkDrawn(Qt::LeftToRight, QStringLiteral("Все программы ›")));
}

// The banner of an app that ignored its quit: "Оставить" drops it; "Закрыть принудительно"
// kills the app at once, with no further question.
TEST(MenuView, TheIgnoredQuitBannerKeepsOrForcesTheApp) {
    TestApp stubborn("Stubborn", TestApp::Kind::ignoresTerm);
    // The monitor's clock runs ahead when the test says: the app's six seconds pass at once.
    auto ahead = std::make_shared<std::atomic<double>>(0);
    Scene scene([ahead](Monitor::Options& o) {
        o.now = [ahead] {
            return Clock::now() + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(ahead->load()));
        };
    });
    scene.pass();
    Shown shown(scene.monitor());
    IgnoredQuitBanner* banner = shown.view.loadPage()->ignoredQuitBanner();
    EXPECT_TRUE(banner->isHidden());
    const IgnoredQuit quit{stubborn.name(), stubborn.root(), stubborn.id(), stubborn.pid(), stubborn.startTicks(), ""};
    scene.monitor().quits().watchQuit(quit);
    *ahead = *ahead + 6;
    ASSERT_TRUE(pumpUntil([&] { return !banner->isHidden(); }));
    EXPECT_EQ(banner->title(), QStringLiteral("Stubborn не закрылась"));
    banner->keepButton()->click();
    EXPECT_TRUE(banner->isHidden());
    EXPECT_FALSE(scene.monitor().ignoredQuit());
    EXPECT_TRUE(stubborn.running());

    scene.monitor().quits().watchQuit(quit);
    *ahead = *ahead + 6;
    ASSERT_TRUE(pumpUntil([&] { return !banner->isHidden(); }));
    banner->forceButton()->click();
    EXPECT_TRUE(banner->isHidden());
    EXPECT_EQ(stubborn.reap(), 128 + SIGKILL);
    ASSERT_FALSE(scene.monitor().actions().empty());
    EXPECT_EQ(scene.monitor().actions().front().kind, "quit_app");
    EXPECT_EQ(scene.monitor().actions().front().detail, "force · ");
}

}  // namespace
}  // namespace menuViewTest
