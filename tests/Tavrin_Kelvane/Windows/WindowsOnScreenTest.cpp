// Every window opens inside its screen's free area, frame included: no larger than the
// area holds and never above or left of it, whether it opens at its standard size or at a
// frame it kept. The same test runs on the offscreen platform's small screen and, in
// entries of their own, on 1366 × 768 and 1920 × 1200 ones.

#include "EventLoop.hpp"
#include "TestFolder.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"

#include "Platform/UserDefaults.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"
#include "Tavrin_Kelvane/Help/HelpWindowController.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/Windows/KeepOnScreen.hpp"
#include "Tavrin_Kelvane/Windows/ShowCentred.hpp"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <sstream>

namespace windowsOnScreenTest {
namespace {

TEST(WindowsOnScreen, AWindowIsMadeOnlyAsSmallAsItsRoomNeeds) {
    const QRect room(0, 0, 1366, 768);
    const QSize edges(16, 48);
    const struct {
        QSize wanted;
        QSize fitted;
    } cases[] = {
        {{1180, 780}, {1180, 720}},   // the main window: as wide, less high
        {{820, 860}, {820, 720}},     // the guide
        {{760, 480}, {760, 480}},     // fits: kept
        {{2000, 1000}, {1350, 720}},  // larger both ways
        {{0, 0}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sizeInsideRoom(c.wanted, edges, room), c.fitted) << c.wanted.width() << "x" << c.wanted.height();
    // A room smaller than the frame's edges holds nothing, never a negative size.
    EXPECT_EQ(sizeInsideRoom({400, 300}, edges, QRect(0, 0, 10, 20)), QSize(0, 0));
}

// The screen the windows open on, and whether a window's frame lies inside its free area.
struct Screen {
    Screen() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        EXPECT_TRUE(screen);
        if (!screen) return;
        room = screen->availableGeometry();
        // The entry that asks for a screen of a given size gets it, or the test proves nothing.
        if (const QString wanted = qEnvironmentVariable("TAVRIN_TESTS_SCREEN"); !wanted.isEmpty()) {
            EXPECT_EQ(QStringLiteral("%1x%2").arg(screen->geometry().width()).arg(screen->geometry().height()), wanted);
        }
    }
    ::testing::AssertionResult holds(const QWidget& window) const {
        const QSize edges = frameEdges(window);
        // The contents with the frame the window manager puts around them.
        const QRect frame(window.pos(), window.size() + edges);
        if (room.contains(frame)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                             << frame.height() << " outside " << room.width() << "x" << room.height();
    }
    QRect room;
};

UserDefaults defaults() { return *UserDefaults::open(QueueGuardSettings::suite); }

// The main window at its standard size, then at a kept frame taller and wider than any
// screen here (as kept on a larger screen), then at a frame that fits, which comes back as
// it was.
TEST(WindowsOnScreen, TheMainWindowOpensInsideTheScreenAtItsOwnSizeOrAKeptFrame) {
    const Screen screen;
    Monitor monitor(quietMonitor());
    UserDefaults d = defaults();
    d.set("firstRunTourDone", true);
    d.remove(MainWindow::frameKey);
    // Closing keeps the frame: the one to open at is set after the last window went.
    const auto open = [&](const std::optional<std::string>& frame) {
        if (MainWindow* old = MainWindow::existing()) {
            old->close();
            EXPECT_TRUE(pumpUntil([] { return !MainWindow::existing(); }));
        }
        if (frame) d.set(MainWindow::frameKey, *frame);
        else d.remove(MainWindow::frameKey);
        MainWindow::show(monitor);
        return MainWindow::existing();
    };
    MainWindow* window = open(std::nullopt);
    ASSERT_TRUE(window);
    EXPECT_TRUE(screen.holds(*window));
    EXPECT_EQ(window->size(), sizeInsideRoom({MainWindow::width, MainWindow::height}, unknownFrameEdges, screen.room)
                                  .expandedTo(window->minimumSize()));

    std::ostringstream tall;
    tall << screen.room.x() + 10 << ' ' << screen.room.y() + 10 << ' ' << screen.room.width() + 400 << ' '
         << screen.room.height() + 300;
    window = open(tall.str());
    EXPECT_TRUE(screen.holds(*window));

    const QRect fits(screen.room.x() + 20, screen.room.y() + 60, MainWindow::minimumWidth, MainWindow::minimumHeight);
    std::ostringstream kept;
    kept << fits.x() << ' ' << fits.y() << ' ' << fits.width() << ' ' << fits.height();
    window = open(kept.str());
    EXPECT_TRUE(screen.holds(*window));
    EXPECT_EQ(window->geometry(), fits);

    window->close();
    EXPECT_TRUE(pumpUntil([] { return !MainWindow::existing(); }));
    d.remove(MainWindow::frameKey);
    monitor.willTerminate();
}

TEST(WindowsOnScreen, TheGuideOpensInsideTheScreen) {
    const Screen screen;
    TestFolder guide;
    HelpWindowController::Options options;
    options.guideRoot = QString::fromStdString(guide.path().string());
    options.openExternally = [](const QUrl&) {};
    HelpWindowController controller(options);
    controller.show();
    ASSERT_TRUE(controller.window());
    EXPECT_TRUE(screen.holds(*controller.window()));
    controller.window()->close();
}

// Any window shown centred: one larger than the screen is made to fit it first.
TEST(WindowsOnScreen, AWindowShownCentredFitsItsScreen) {
    const Screen screen;
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(screen.room.size() + QSize(300, 300));
    centreOnScreen(window);
    EXPECT_TRUE(screen.holds(window));
    window.resize(400, 300);
    centreOnScreen(window);
    EXPECT_EQ(window.size(), QSize(400, 300));
    EXPECT_TRUE(screen.holds(window));
}

}  // namespace
}  // namespace windowsOnScreenTest
