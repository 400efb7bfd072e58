// The widget's window in this process (offscreen): how often it reads the summary when the
// application asks for reloads in a burst, and what a click, a drag and its menu do.

#include "EventLoop.hpp"

#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "TestFolder.hpp"
#include "widget/WidgetFigures.hpp"
#include "widget/WidgetPlaces.hpp"
#include "widget/WidgetWindow.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace widgetWindowTest {
namespace {

// A user id no one has: the window's one-per-size name is its own, apart from any widget
// another test runs.
constexpr uid_t nobodysUid = 4'000'000'001u;

TEST(WidgetWindow, ABurstOfReloadsIsReadAtMostTenTimesASecondAndTheLastIsRead) {
    ASSERT_TRUE(Files::createDirectories(LoadWidget::groupFolder()));
    int loads = 0;
    LoadWidget::Provider provider;
    provider.load = [&] {
        ++loads;
        return WidgetSnapshot::load(LoadWidget::snapshotFile());
    };
    std::optional<WidgetInstance> instance = WidgetInstance::take(LoadWidget::Family::small, nobodysUid);
    ASSERT_TRUE(instance);
    // One copy per size and user.
    EXPECT_FALSE(WidgetInstance::take(LoadWidget::Family::small, nobodysUid));
    EXPECT_TRUE(WidgetInstance::take(LoadWidget::Family::medium, nobodysUid));
    WidgetWindow window(LoadWidget::Family::small, std::move(*instance), provider);
    EXPECT_EQ(loads, 1);

    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(Files::replaceUnsynced(LoadWidget::reloadFile(), std::to_string(i) + "\n"));
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double burstMs = static_cast<double>(burst.elapsed());
    // The last request is read, at the latest once the tenth of a second is over.
    ASSERT_TRUE(Files::replaceUnsynced(LoadWidget::reloadFile(), "last\n"));
    const int beforeLast = loads;
    EXPECT_TRUE(pumpUntil([&] { return loads > beforeLast; }));
    const double allMs = static_cast<double>(burst.elapsed());
    EXPECT_LE(loads - 1, 1 + static_cast<int>(allMs / 100)) << allMs << " ms";
    // The burst's own requests were read meanwhile, not only after it (it lasts over 0.2 s).
    EXPECT_GE(loads, 3) << burstMs << " ms";
    // Nothing else is read after it.
    const int settled = loads;
    pumpUntil([] { return false; }, 0.3);
    EXPECT_EQ(loads, settled);
}

void mouse(QWidget& window, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), QPointF(window.mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

// Opens the window's menu and picks the entry `text` once the menu is up.
void choose(QWidget& window, const QString& text) {
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        picker.stop();
        for (QAction* action : menu->actions())
            if (action->text() == text) action->trigger();
        menu->close();
    });
    picker.start(10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), window.mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(&window, &event);
}

TEST(WidgetWindow, AClickOpensTheApplicationADragMovesItAndTheMenuResizesOrRemovesIt) {
    // The application: a stand-in on PATH that leaves a mark.
    TestFolder bin;
    const std::filesystem::path mark = bin / "opened";
    ASSERT_TRUE(Files::writeAtomically(bin / "tavrin-kelvane", "#!/bin/sh\ntouch '" + mark.string() + "'\n", 0755));
    ::setenv("PATH", (bin.path().string() + ":" + std::getenv("PATH")).c_str(), 1);
    const std::filesystem::path autostart = LoadWidget::autostartFile(LoadWidget::Family::large);
    ASSERT_TRUE(Files::createDirectories(autostart.parent_path()));
    ASSERT_TRUE(Files::writeAtomically(autostart, "[Desktop Entry]\nType=Application\nExec=tavrin-widget --family large\n"));

    std::optional<WidgetInstance> instance = WidgetInstance::take(LoadWidget::Family::large, nobodysUid);
    ASSERT_TRUE(instance);
    WidgetWindow window(LoadWidget::Family::large, std::move(*instance));
    window.move(100, 100);

    // A drag moves the window with the pointer and opens nothing.
    const int far = QGuiApplication::styleHints()->startDragDistance() + 30;
    mouse(window, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    mouse(window, QEvent::MouseMove, QPoint(10 + far, 10), Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, QPoint(10 + far, 10), Qt::NoButton);
    EXPECT_EQ(window.pos(), QPoint(100 + far, 100));
    // A click opens the application.
    mouse(window, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::NoButton);
    EXPECT_TRUE(pumpUntil([&] { return std::filesystem::exists(mark); }));

    // The menu's sizes: one another copy holds is not offered.
    std::optional<WidgetInstance> smallTaken = WidgetInstance::take(LoadWidget::Family::small, nobodysUid);
    ASSERT_TRUE(smallTaken);
    choose(window, QString::fromStdString(WidgetFigures::text("Маленький", Language::current())));
    EXPECT_EQ(window.family(), LoadWidget::Family::large);
    choose(window, QString::fromStdString(WidgetFigures::text("Средний", Language::current())));
    EXPECT_EQ(window.family(), LoadWidget::Family::medium);
    EXPECT_EQ(window.size(), QSize(364, 170));
    // The size now shown is this copy's, the one left is free again.
    EXPECT_FALSE(WidgetInstance::take(LoadWidget::Family::medium, nobodysUid));
    EXPECT_TRUE(WidgetInstance::take(LoadWidget::Family::large, nobodysUid));

    // Taking it off the desktop removes its autostart entry (of the size it shows).
    const std::filesystem::path mediumEntry = LoadWidget::autostartFile(LoadWidget::Family::medium);
    ASSERT_TRUE(Files::writeAtomically(mediumEntry, "[Desktop Entry]\n"));
    choose(window, QString::fromStdString(WidgetFigures::text("Убрать с рабочего стола", Language::current())));
    EXPECT_FALSE(std::filesystem::exists(mediumEntry));
    EXPECT_TRUE(std::filesystem::exists(autostart));
}

// The places on free areas of every kind: each inside its area, and the three apart
// wherever the area holds them side by side; one column where it is tall enough.
TEST(WidgetPlaces, TheThreeLieInsideTheFreeAreaAndApartWhereItHoldsThem) {
    const struct {
        QRect area;
        bool oneColumn;
    } cases[] = {
        {{0, 0, 1366, 768}, false},
        {{0, 27, 1366, 741}, false},    // a panel along the top
        {{1920, 0, 1366, 728}, false},  // a second screen, a panel along its foot
        {{0, 0, 1280, 1024}, true},
        {{0, 0, 1920, 1200}, true},
        {{64, 0, 1856, 1080}, true},    // a dock on the left
        {{0, 0, 800, 600}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.x() << "," << c.area.y() << " " << c.area.width() << "x"
                                        << c.area.height());
        std::vector<QRect> placed;
        for (const LoadWidget::Family family : LoadWidget::families) {
            const QRect at = WidgetPlaces::place(family, c.area);
            EXPECT_EQ(at.size(), QSize(LoadWidget::size(family).width, LoadWidget::size(family).height));
            EXPECT_TRUE(c.area.contains(at)) << LoadWidget::rawValue(family);
            // By the right edge or to the left of a column there.
            EXPECT_LE(at.right(), c.area.right() - WidgetPlaces::margin + 1) << LoadWidget::rawValue(family);
            placed.push_back(at);
        }
        for (std::size_t i = 0; i < placed.size(); ++i)
            for (std::size_t j = i + 1; j < placed.size(); ++j) EXPECT_FALSE(placed[i].intersects(placed[j]));
        EXPECT_EQ(placed[2].right() == placed[0].right(), c.oneColumn);
    }
    // A screen too small to hold them apart still holds each.
    const QRect tiny(0, 0, 400, 400);
    for (const LoadWidget::Family family : LoadWidget::families)
        EXPECT_TRUE(tiny.contains(WidgetPlaces::place(family, tiny))) << LoadWidget::rawValue(family);
}

// Each size alone and the three together open inside the screen's free area without
// covering one another, and a widget made larger from its menu stays inside it. The same
// test runs on the offscreen platform's small screen and, in an entry of its own, on a
// 1366 × 768 one.
TEST(WidgetWindow, EverySizeAloneOrWithTheOthersOpensInsideTheScreen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    // The entry that asks for a screen of a given size gets it, or the test proves nothing.
    if (const QString wanted = qEnvironmentVariable("TAVRIN_TESTS_SCREEN"); !wanted.isEmpty()) {
        EXPECT_EQ(QStringLiteral("%1x%2").arg(screen->geometry().width()).arg(screen->geometry().height()), wanted);
    }
    const QRect room = screen->availableGeometry();
    const auto where = [](const QWidget& w) {
        const QRect at = w.frameGeometry();
        return std::to_string(at.x()) + "," + std::to_string(at.y()) + " " + std::to_string(at.width()) + "x" +
               std::to_string(at.height());
    };
    std::vector<std::unique_ptr<WidgetWindow>> windows;
    for (const LoadWidget::Family family : LoadWidget::families) {
        std::optional<WidgetInstance> instance = WidgetInstance::take(family, nobodysUid);
        ASSERT_TRUE(instance);
        windows.push_back(std::make_unique<WidgetWindow>(family, std::move(*instance)));
        windows.back()->present();
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const WidgetWindow& a = *windows[i];
        EXPECT_TRUE(room.contains(a.frameGeometry())) << LoadWidget::rawValue(a.family()) << " at " << where(a);
        for (std::size_t j = i + 1; j < windows.size(); ++j)
            EXPECT_FALSE(a.frameGeometry().intersects(windows[j]->frameGeometry()))
                << where(a) << " covers " << where(*windows[j]);
    }

    // The small one at its place by the screen's right edge, made large: it grows to the
    // left. (The offscreen platform keeps a menu up only over a window it does not show.)
    const QPoint smallPlace = windows.front()->pos();
    windows.clear();
    std::optional<WidgetInstance> instance = WidgetInstance::take(LoadWidget::Family::small, nobodysUid);
    ASSERT_TRUE(instance);
    WidgetWindow grown(LoadWidget::Family::small, std::move(*instance));
    grown.move(smallPlace);
    choose(grown, QString::fromStdString(WidgetFigures::text("Большой", Language::current())));
    ASSERT_EQ(grown.family(), LoadWidget::Family::large);
    EXPECT_TRUE(room.contains(grown.frameGeometry())) << where(grown);
}

TEST(WidgetWindow, AWidgetStartedBeforeTheApplicationsFirstRunReadsTheSummaryOnceItsFolderComes) {
    std::optional<WidgetSnapshot> shown;
    int loads = 0;
    LoadWidget::Provider provider;
    provider.load = [&] {
        ++loads;
        return shown = WidgetSnapshot::load(LoadWidget::snapshotFile());
    };
    ASSERT_FALSE(std::filesystem::exists(LoadWidget::groupFolder().parent_path()));
    std::optional<WidgetInstance> instance = WidgetInstance::take(LoadWidget::Family::medium, nobodysUid);
    ASSERT_TRUE(instance);
    WidgetWindow window(LoadWidget::Family::medium, std::move(*instance), provider);
    EXPECT_FALSE(shown);

    // The application's first pass: the folders, the summary, then the reload file.
    WidgetSnapshot first;
    first.cpu = 0.42;
    first.save(LoadWidget::snapshotFile());
    ASSERT_TRUE(Files::replaceUnsynced(LoadWidget::reloadFile(), "first\n"));
    EXPECT_TRUE(pumpUntil([&] { return shown && shown->cpu == 0.42; }));

    // Watched from then on like any other.
    first.cpu = 0.5;
    first.save(LoadWidget::snapshotFile());
    ASSERT_TRUE(Files::replaceUnsynced(LoadWidget::reloadFile(), "second\n"));
    EXPECT_TRUE(pumpUntil([&] { return shown && shown->cpu == 0.5; }));
}

}  // namespace
}  // namespace widgetWindowTest
