// The main window: the sections' table and raw values, the sidebar's badges, the section
// the window opens at and keeps, its size and kept frame, the event log's lines, and the
// renders of every listed section.

#include "EventLoop.hpp"
#include "TestFolder.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"
#include "Tavrin_Kelvane/RendersFolder.hpp"
#include "Tavrin_Kelvane/TextScaled.hpp"
#include "TavrinDesign/Appearances.hpp"

#include "LinkCore/PushBox.hpp"
#include "LinkCore/PushNotifier.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/Access/RemoteAccessView.hpp"
#include "Tavrin_Kelvane/ActionLog/ActivityView.hpp"
#include "Tavrin_Kelvane/MainWindow/MainSidebar.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/MainWindow/SectionBadges.hpp"
#include "Tavrin_Kelvane/MainWindow/SectionSymbols.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorPage.hpp"
#include "Tavrin_Kelvane/Windows/KeepOnScreen.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "TavrinDesign/Renders.hpp"

#include <QCheckBox>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

namespace mainWindowTest {
namespace {

namespace fs = std::filesystem;
using SectionBadges::Badge;

UserDefaults defaults() { return *UserDefaults::open(QueueGuardSettings::suite); }

TEST(MainSections, ExactlyTheThirteenRawValuesParse) {
    std::set<std::string_view> raws;
    for (const MainSection section : allMainSections) {
        EXPECT_EQ(MainSections::fromRaw(MainSections::raw(section)), section);
        raws.insert(MainSections::raw(section));
    }
    EXPECT_EQ(raws.size(), 13u);
    for (const char* other : {"", "bogus", "Overview", "overview ", "mac"}) EXPECT_FALSE(MainSections::fromRaw(other)) << other;
    EXPECT_EQ(MainSections::title(MainSection::access), "Устройства и доступ");
    EXPECT_EQ(MainSections::group(MainSection::disk), MainGroup::storage);
    EXPECT_EQ(MainSections::groupTitle(MainGroup::top), "");
}

// Every section has a drawn symbol, and the selected row's stands out of the selection.
TEST(MainSections, EverySymbolIsDrawnAndTheSelectedOneInTheSelectionsTextColour) {
    QWidget host;
    QPalette colours = host.palette();
    colours.setColor(QPalette::Highlight, QColor(0x0a, 0x64, 0xd6));
    colours.setColor(QPalette::HighlightedText, Qt::white);
    host.setPalette(colours);
    // The colour of the most opaque pixel: the ink of a drawing in one colour.
    const auto inkAt = [](const QIcon& icon, QIcon::Mode mode) {
        const QImage image = icon.pixmap(QSize(16, 16), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
        QRgb ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > qAlpha(ink)) ink = image.pixel(x, y);
        return std::set<QRgb>{qAlpha(ink) >= 160 ? (ink | 0xff000000u) : QRgb(0)};
    };
    for (const MainSection section : allMainSections) {
        const std::string_view name = MainSections::symbol(section);
        EXPECT_FALSE(SectionSymbols::anyPath(name, QRectF(0, 0, 16, 16)).isEmpty()) << name;
        const QIcon icon = SectionSymbols::icon(name, colours.color(QPalette::Highlight),
                                                colours.color(QPalette::HighlightedText), 16, host);
        EXPECT_EQ(inkAt(icon, QIcon::Normal), (std::set<QRgb>{QColor(0x0a, 0x64, 0xd6).rgb()})) << name;
        EXPECT_EQ(inkAt(icon, QIcon::Selected), (std::set<QRgb>{QColor(Qt::white).rgb()})) << name;
    }
}

TEST(SectionBadges, UpdatesLowDiskAndQueue) {
    constexpr std::int64_t gib = std::int64_t{1} << 30;
    const auto named = [](const char* name) {
        AppUpdates::Update update;
        update.name = name;
        return update;
    };
    AppUpdates::Report onlyUs;
    onlyUs.updates.push_back(named("Tavrin Kelvane"));
    AppUpdates::Report two = onlyUs;
    two.updates.push_back(named("Zed"));
    two.updates.push_back(named("Krita"));
    EXPECT_EQ(SectionBadges::updates(std::nullopt, false, 0), std::nullopt);
    EXPECT_EQ(SectionBadges::updates(onlyUs, false, 0), std::nullopt);  // the product alone is not counted
    EXPECT_EQ(SectionBadges::updates(two, true, 1), (Badge{"4", false}));

    const struct {
        std::optional<std::int64_t> free, lowDiskGB;
        bool low;
    } disks[] = {
        {14 * gib, 0, true},            // zero: 15 GiB
        {14 * gib, -3, true},           // negative: 15 GiB
        {14 * gib, std::nullopt, true},  // missing: 15 GiB
        {15 * gib, std::nullopt, false},
        {49 * gib, 50, true},
        {51 * gib, 50, false},
        {std::nullopt, 50, false},  // no boot volume known
        {100 * gib, INT64_MAX, true},
    };
    for (const auto& d : disks)
        EXPECT_EQ(SectionBadges::cleanup(d.free, d.lowDiskGB),
                  d.low ? std::optional<Badge>(Badge{"мало места", true}) : std::nullopt)
            << d.free.value_or(-1) << " " << d.lowDiskGB.value_or(-1);
    EXPECT_EQ(SectionBadges::queue(0), std::nullopt);
    EXPECT_EQ(SectionBadges::queue(2), (Badge{"2", false}));
}

struct WindowScene {
    WindowScene() : monitor(quietMonitor()) { defaults().set("firstRunTourDone", true); }
    ~WindowScene() {
        delete MainWindow::existing();
        monitor.willTerminate();
    }
    MainWindow& open(std::optional<MainSection> section = std::nullopt) {
        MainWindow::show(monitor, section);
        return *MainWindow::existing();
    }
    Monitor monitor;
};

// The size a window opens at without a kept frame on its screen.
QSize standardSize(const MainWindow& window) {
    return sizeInsideRoom({MainWindow::width, MainWindow::height}, unknownFrameEdges,
                          window.screen()->availableGeometry())
        .expandedTo(window.minimumSize());
}

TEST(MainWindow, OpensAtTheKeptSectionAndKeepsTheOwnersChoice) {
    UserDefaults d = defaults();
    d.set("mainSection", std::string("bogus"));
    d.remove(MainWindow::frameKey);
    WindowScene scene;
    MainWindow& window = scene.open();
    EXPECT_EQ(window.section(), MainSection::overview);
    // 1180 × 780, or as much of it as the screen's free area holds with the frame.
    const QSize standard = standardSize(window);
    EXPECT_EQ(window.size(), standard);
    if (window.screen()->availableGeometry().height() >= 900) {
        EXPECT_EQ(standard, QSize(1180, 780));
    }
    EXPECT_EQ(window.minimumSize(), QSize(720, 460));

    // The sidebar: the sections this build has, grouped under their headers.
    EXPECT_EQ(window.sidebar()->rowTexts(),
              (QStringList{"Обзор", "События", "Питание", "ИИ", "Очередь ИИ", "Сетевой след", "Диск", "Очистка",
                           "Место на диске", "Внешний диск", "Программы", "Обновления", "Удаление", "Инструменты",
                           "Терминал", "Устройства", "Мои Mac", "Устройства и доступ"}));
    EXPECT_EQ(window.sidebar()->selected(), MainSection::overview);
    EXPECT_EQ(window.findAction()->text(), QStringLiteral("Найти в Kelvane"));
    EXPECT_EQ(window.findAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_EQ(window.settingsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));

    // The owner picks a row: shown and kept.
    window.sidebar()->setCurrentRow(window.sidebar()->rowTexts().indexOf("События"));
    EXPECT_EQ(window.section(), MainSection::activity);
    EXPECT_NE(dynamic_cast<ActivityView*>(window.content()), nullptr);
    EXPECT_EQ(defaults().text("mainSection"), "activity");
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tavrin Kelvane"));
    // A header takes no selection.
    window.sidebar()->setCurrentRow(window.sidebar()->rowTexts().indexOf("Диск"));
    EXPECT_EQ(window.sidebar()->selected(), MainSection::activity);

    // Every section is listed; a kept one opens there.
    EXPECT_EQ(MainWindow::listed().size(), std::size(allMainSections));
    scene.open(MainSection::macs);
    EXPECT_EQ(window.section(), MainSection::macs);
    EXPECT_EQ(defaults().text("mainSection"), "macs");

    // Closing ends the window; the next opens at the kept section and frame.
    scene.open(MainSection::power);
    window.setGeometry(40, 50, 720, 480);
    const QRect frame = window.geometry();
    window.close();
    ASSERT_TRUE(pumpUntil([] { return !MainWindow::existing(); }));
    MainWindow& again = scene.open();
    EXPECT_EQ(again.section(), MainSection::power);
    EXPECT_EQ(again.geometry(), frame);
    // A frame off every screen is not put back.
    again.close();
    ASSERT_TRUE(pumpUntil([] { return !MainWindow::existing(); }));
    defaults().set(MainWindow::frameKey, std::string("-9000 -9000 900 600"));
    EXPECT_EQ(scene.open().size(), standard);
}

// The overview is the monitor page embedded: no header strip of its own, its pause control
// and notifications button in the window's toolbar while it shows and gone with it, and
// the machine's name (with the model and chip) after the window's title.
TEST(MainWindow, TheOverviewLendsItsControlsAndItsSubtitleToTheWindow) {
    WindowScene scene;
    scene.monitor.tick();
    pumpUntil([&] { return scene.monitor.snapshot().has_value() && !scene.monitor.sampling(); });
    MainWindow& window = scene.open(MainSection::overview);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    ASSERT_TRUE(pumpQueued());
    auto* page = dynamic_cast<MonitorPage*>(window.content());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->headerStrip());
    ASSERT_TRUE(page->toolbar());
    const auto toolbars = [&] { return window.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly); };
    EXPECT_TRUE(toolbars().contains(page->toolbar()));
    EXPECT_EQ(window.toolBarArea(page->toolbar()), Qt::TopToolBarArea);
    EXPECT_TRUE(page->pauseButton()->isVisible());
    EXPECT_TRUE(page->notificationsButton()->isVisible());
    EXPECT_FALSE(page->subtitle().isEmpty());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tavrin Kelvane — ") + page->subtitle());
    page->pauseButton()->click();
    EXPECT_TRUE(page->state().paused());
    // Its symbols follow the window's appearance, as the window's own do.
    const auto drawn = [](const QToolButton* button) { return button->icon().pixmap(14).toImage(); };
    window.setPalette(TavrinDesignTest::lightPalette());
    const QImage light = drawn(page->pauseButton());
    window.setPalette(TavrinDesignTest::darkPalette());
    EXPECT_NE(drawn(page->pauseButton()), light);
    EXPECT_NE(drawn(page->notificationsButton()), drawn(page->pauseButton()));
    window.setPalette(TavrinDesignTest::lightPalette());
    EXPECT_EQ(drawn(page->pauseButton()), light);

    const QPointer<QToolBar> controls = page->toolbar();
    scene.open(MainSection::queue);
    EXPECT_TRUE(!controls || !toolbars().contains(controls.data()) || !controls->isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tavrin Kelvane"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(controls);  // it went with its page

    scene.open(MainSection::overview);
    auto* again = dynamic_cast<MonitorPage*>(window.content());
    ASSERT_TRUE(again && again->toolbar());
    EXPECT_TRUE(again->toolbar()->isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Tavrin Kelvane — ") + again->subtitle());
}

TEST(MainWindow, TheLowDiskBadgeFollowsTheSetting) {
    WindowScene scene;
    scene.monitor.tick();
    ASSERT_TRUE(pumpUntil([&] { return scene.monitor.snapshot().has_value() && !scene.monitor.sampling(); }));
    const std::optional<SystemMetrics::Volume> boot = scene.monitor.snapshot()->metrics.bootVolume();
    if (!boot) GTEST_SKIP() << "no boot volume on this machine";
    MainWindow& window = scene.open();
    // A threshold above any free room, then one below it.
    defaults().set("lowDiskGB", std::int64_t{1} << 40);
    window.refreshBadges();
    EXPECT_EQ(window.sidebar()->badge(MainSection::cleanup), (Badge{"мало места", true}));
    defaults().set("lowDiskGB", std::int64_t{1});
    window.refreshBadges();
    if (boot->freeBytes >= (std::int64_t{1} << 30)) {
        EXPECT_EQ(window.sidebar()->badge(MainSection::cleanup), std::nullopt);
    }
    defaults().remove("lowDiskGB");
}

// The event log on a log of the test's own.
struct LogScene {
    LogScene() : monitor(quietMonitor()) {}
    ~LogScene() { monitor.willTerminate(); }
    void add(int i, const std::string& kind = "quit_app") {
        VantorStore::appendAction(file, {start + std::chrono::seconds(i), "owner", kind, 0, "App " + std::to_string(i), ""});
    }
    std::unique_ptr<ActivityView> view() {
        ActivityView::Options o;
        o.log = file;
        o.now = [this] { return start + std::chrono::hours(1); };
        auto made = std::make_unique<ActivityView>(monitor, o);
        made->setAttribute(Qt::WA_DontShowOnScreen);
        made->show();
        return made;
    }
    TestFolder folder;
    fs::path file = folder / "actions.jsonl";
    Date start = Date(std::chrono::seconds(1'800'000'000));
    Monitor monitor;
};

TEST(ActivityView, ListsTheNewest500NewestFirst) {
    LogScene scene;
    for (int i = 0; i < 700; ++i) scene.add(i);
    auto view = scene.view();
    const std::vector<std::string> lines = view->lines();
    ASSERT_EQ(lines.size(), 500u);
    EXPECT_NE(lines.front().find("App 699"), std::string::npos) << lines.front();
    EXPECT_NE(lines.back().find("App 200"), std::string::npos) << lines.back();
}

TEST(ActivityView, ServiceRecordsSearchAndNewLines) {
    defaults().remove("logShowService");
    LogScene scene;
    scene.add(1, "term_host_restart");
    scene.add(2, "remote_read");
    auto view = scene.view();
    EXPECT_TRUE(view->lines().empty());
    EXPECT_EQ(view->emptyTitle()->text(), QStringLiteral("Пока ничего не происходило"));
    EXPECT_TRUE(view->emptyText()->isVisibleTo(view.get()));
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("emptySymbol"))->isVisibleTo(view.get()));
    view->serviceBox()->click();
    EXPECT_EQ(view->lines().size(), 2u);
    EXPECT_EQ(defaults().flag("logShowService"), true);

    // A search in lower case finds the capitalised word; one that matches nothing says so.
    scene.add(3);
    view->reload();
    view->searchField()->setText("app 3");
    ASSERT_EQ(view->lines().size(), 1u);
    EXPECT_NE(view->lines().front().find("App 3"), std::string::npos);
    view->searchField()->setText("zzz");
    EXPECT_TRUE(view->lines().empty());
    EXPECT_EQ(view->emptyTitle()->text(), QStringLiteral("Ничего не нашлось"));
    EXPECT_FALSE(view->emptyText()->isVisibleTo(view.get()));

    // A line appended while the view shows comes at its next reload, within 5 s.
    view->searchField()->clear();
    scene.add(4);
    EXPECT_TRUE(pumpUntil([&] { return view->lines().size() == 4; }));
    view->serviceBox()->click();
    EXPECT_EQ(defaults().flag("logShowService"), false);
}

// A reload keeps the selected entry selected where the new lines put it; a reload that
// drops it leaves nothing selected.
TEST(ActivityView, AReloadKeepsTheSelectedEntry) {
    LogScene scene;
    for (int i = 1; i <= 3; ++i) scene.add(i);
    auto view = scene.view();
    QListWidget& list = *view->list();
    ASSERT_EQ(list.count(), 3);
    list.setCurrentRow(1);  // App 2
    scene.add(4);
    view->reload();
    ASSERT_EQ(list.count(), 4);
    ASSERT_NE(list.currentItem(), nullptr);
    EXPECT_TRUE(list.currentItem()->isSelected());
    EXPECT_NE(list.currentItem()->text().toStdString().find("App 2"), std::string::npos)
        << list.currentItem()->text().toStdString();
    EXPECT_EQ(list.currentRow(), 2);

    fs::remove(scene.file);
    scene.add(5);
    view->reload();
    EXPECT_TRUE(list.selectedItems().isEmpty());
}

// The access section hears from the watchdog which paired devices it watches for.
TEST(MainWindow, TheAccessSectionShowsTheWatchdogsLine) {
    TestFolder top;
    RemoteIdentity::setFolderOverride(top / "remote");
    RemoteIdentity::setEnabled(true);
    const RemoteIdentity::Device phone{"iPhone Анны", RemoteIdentity::Base64Bytes{std::string(32, 'p')}, Clock::now(),
                                       std::nullopt};
    RemoteIdentity::saveDevices({phone});
    RemotePushRegistration watching;
    watching.token = "token-1";
    watching.key = Base64::encoded(PushBox::newKey());
    watching.environment = "production";
    watching.watchdog = true;
    PushNotifier::registerDevice(watching, phone.id());
    {
        WindowScene scene;
        MainWindow& window = scene.open(MainSection::access);
        auto* access = dynamic_cast<RemoteAccessView*>(window.content());
        ASSERT_NE(access, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return access->watchdogLine()->isVisibleTo(access); }));
        EXPECT_TRUE(access->watchdogLine()->text().contains("iPhone Анны")) << access->watchdogLine()->text().toStdString();
    }
    RemoteIdentity::setFolderOverride(std::nullopt);
}

// The width a sidebar row needs to show its symbol and title whole, as the style lays the
// row out, and its badge beside them in its capsule with the gaps around it.
int rowNeed(const MainSidebar& sidebar, const QListWidgetItem& row) {
    QStyleOptionViewItem option;
    option.initFrom(&sidebar);
    option.font = row.font();
    option.fontMetrics = QFontMetrics(row.font());
    option.text = row.text();
    option.features = QStyleOptionViewItem::HasDisplay;
    if (!row.icon().isNull()) {
        option.icon = row.icon();
        option.decorationSize = sidebar.iconSize();
        option.features |= QStyleOptionViewItem::HasDecoration;
    }
    int need = sidebar.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &sidebar).width();
    for (const MainSection section : MainWindow::listed()) {
        const std::optional<Badge> badge = sidebar.badge(section);
        if (!badge || row.text() != QString::fromUtf8(MainSections::title(section).data(), static_cast<int>(MainSections::title(section).size()))) continue;
        QFont small = row.font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        need += QFontMetrics(small).horizontalAdvance(QString::fromStdString(badge->text)) + 12 + 8;
    }
    return need;
}

// At every text size the desktop offers up to one and a half, each sidebar entry reads
// whole, with a badge beside it, and the window stays inside the screen; at the overview the
// toolbar's buttons read whole.
// build/tests/renders/main-sidebar-x<scale>[-<screen>]-<light|dark>.png show the window at
// each, main-overview-x<scale>[-<screen>]-<light|dark>.png the overview.
TEST(MainWindow, EverySidebarEntryReadsWholeAtTextScalesUpToOneAndAHalf) {
    const QString folder = rendersFolder();
    UserDefaults d = defaults();
    d.remove(MainWindow::frameKey);
    const QString screenName = screenSuffix();
    for (const double scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(testing::Message() << "text scale " << scale);
        d.set("mainSection", std::string("activity"));  // the last round ended at the overview
        const TextScaled text(scale);
        WindowScene scene;
        MainWindow& window = scene.open();
        MainSidebar& sidebar = *window.sidebar();
        ASSERT_TRUE(pumpQueued());
        // The longest badges a row shows, laid out without the turns of the loop in which the
        // window would put its own badges back.
        sidebar.setBadge(MainSection::cleanup, Badge{"мало места", true});
        sidebar.setBadge(MainSection::updates, Badge{"12", false});
        for (int round = 0; round < 3; ++round) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_TRUE(sidebar.badge(MainSection::cleanup));
        const QRect room = window.screen()->availableGeometry();
        const QRect frame(window.pos(), window.size() + frameEdges(window));
        EXPECT_TRUE(room.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        for (int i = 0; i < sidebar.count(); ++i) {
            const QListWidgetItem& row = *sidebar.item(i);
            const QRect shown = sidebar.visualItemRect(&row);
            EXPECT_LE(rowNeed(sidebar, row), shown.width()) << row.text().toStdString();
            EXPECT_LE(QFontMetrics(row.font()).height(), shown.height()) << row.text().toStdString();
            EXPECT_TRUE(sidebar.viewport()->rect().contains(shown)) << row.text().toStdString();
        }
        ASSERT_TRUE(sidebar.badge(MainSection::cleanup));
        // The section beside it keeps its search field wide enough for its placeholder.
        const QLineEdit* search = nullptr;
        for (const QLineEdit* field : window.findChildren<const QLineEdit*>())
            if (field->isVisibleTo(&window) && field->placeholderText() == QStringLiteral("Найти в событиях")) search = field;
        ASSERT_TRUE(search);
        EXPECT_GE(search->width(), search->fontMetrics().horizontalAdvance(search->placeholderText()) + 12);
        for (const bool dark : {false, true}) {
            window.setAttribute(Qt::WA_DontShowOnScreen);
            window.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
            const QString file =
                folder + "/main-sidebar-x" + QString::number(scale) + screenName + (dark ? "-dark.png" : "-light.png");
            EXPECT_TRUE(TavrinDesignTest::savePicture(window, file)) << file.toStdString();
        }
        // At the overview the toolbar holds the page's controls beside the window's own,
        // every button whole and inside the window.
        scene.open(MainSection::overview);
        ASSERT_TRUE(pumpQueued());
        for (const QToolBar* bar : window.findChildren<const QToolBar*>(Qt::FindDirectChildrenOnly)) {
            if (!bar->isVisible()) continue;
            for (const QToolButton* button : bar->findChildren<const QToolButton*>()) {
                if (!button->isVisible() || button->text().isEmpty()) continue;
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
                EXPECT_TRUE(window.rect().contains(QRect(button->mapTo(&window, QPoint(0, 0)), button->size())))
                    << button->text().toStdString();
            }
        }
        for (const bool dark : {false, true}) {
            window.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
            const QString file =
                folder + "/main-overview-x" + QString::number(scale) + screenName + (dark ? "-dark.png" : "-light.png");
            EXPECT_TRUE(TavrinDesignTest::savePicture(window, file)) << file.toStdString();
        }
    }
    d.remove("mainSection");
}

// While the updates section shows, Return presses its default button "Готово" (back to the
// overview) from the sidebar too, as from anywhere on the page; in another section Return
// in the sidebar does nothing.
TEST(MainWindow, ReturnInTheSidebarPressesTheUpdatesSectionsDefaultButton) {
    WindowScene scene;
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        MainWindow& window = scene.open(MainSection::updates);
        ASSERT_EQ(window.section(), MainSection::updates);
        window.sidebar()->setFocus();
        QTest::keyClick(window.sidebar(), key);
        EXPECT_EQ(window.section(), MainSection::overview) << key;
        QTest::keyClick(window.sidebar(), key);
        EXPECT_EQ(window.section(), MainSection::overview) << key;
    }
}

// build/tests/renders/main-<section>-<light|dark>.png for every listed section.
TEST(MainWindow, RendersEveryListedSection) {
    const QString folder = rendersFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    WindowScene scene;
    scene.monitor.tick();
    pumpUntil([&] { return scene.monitor.snapshot().has_value() && !scene.monitor.sampling(); });
    defaults().set("mainSection", std::string("overview"));
    for (const bool dark : {false, true}) {
        MainWindow& window = scene.open();
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.setPalette(dark ? TavrinDesignTest::darkPalette() : TavrinDesignTest::lightPalette());
        for (const MainSection section : MainWindow::listed()) {
            scene.open(section);
            pumpQueued();
            const QString file = folder + "/main-" + QString::fromUtf8(MainSections::raw(section).data()) +
                                 (dark ? "-dark.png" : "-light.png");
            EXPECT_TRUE(TavrinDesignTest::savePicture(window, file)) << file.toStdString();
        }
        window.close();
        ASSERT_TRUE(pumpUntil([] { return !MainWindow::existing(); }));
    }
}

}  // namespace
}  // namespace mainWindowTest
