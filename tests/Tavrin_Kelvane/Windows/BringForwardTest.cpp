// A window the owner minimised comes back when it is asked for again: the main window from
// the popover, the settings window from its gear or shortcut, any window brought forward.
// With a tray and no task bar there is no other way back to it.

#include "EventLoop.hpp"
#include "Tavrin_Kelvane/QuietMonitor.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/MainWindow/MainWindow.hpp"
#include "Tavrin_Kelvane/Settings/SettingsWindow.hpp"
#include "Tavrin_Kelvane/Windows/BringForward.hpp"
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include <QWidget>

#include <gtest/gtest.h>

namespace bringForwardTest {
namespace {

TEST(BringForward, AMinimisedWindowComesBackAsItWasBefore) {
    const struct {
        Qt::WindowStates before;
        Qt::WindowStates after;
    } cases[] = {
        {Qt::WindowMinimized, Qt::WindowNoState},
        {Qt::WindowMinimized | Qt::WindowMaximized, Qt::WindowMaximized},
        {Qt::WindowMaximized, Qt::WindowMaximized},
        {Qt::WindowNoState, Qt::WindowNoState},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.resize(300, 200);
        window.show();
        window.setWindowState(c.before);
        bringForward(window);
        EXPECT_EQ(window.windowState(), c.after) << c.before.toInt();
        EXPECT_TRUE(window.isVisible());
    }
}

// The shared monitor the windows need; both windows gone and the monitor quit at the end.
struct WithMonitor {
    WithMonitor() : monitor(quietMonitor()) { UserDefaults::open(QueueGuardSettings::suite)->set("firstRunTourDone", true); }
    ~WithMonitor() {
        delete MainWindow::existing();
        if (QWidget* w = SettingsWindow::window()) w->close();
        pumpUntil([] { return !SettingsWindow::window(); });
        monitor.willTerminate();
    }
    Monitor monitor;
};

TEST(BringForward, TheMainAndSettingsWindowsComeBackFromMinimised) {
    WithMonitor scene;
    MainWindow::show(scene.monitor);
    MainWindow* main = MainWindow::existing();
    ASSERT_TRUE(main);
    main->showMinimized();
    ASSERT_TRUE(main->isMinimized());
    // What "Открыть Tavrin Kelvane" in the popover does.
    MainWindow::show(scene.monitor);
    EXPECT_EQ(MainWindow::existing(), main);
    EXPECT_FALSE(main->isMinimized());
    EXPECT_TRUE(main->isVisible());

    SettingsWindow::show("general");
    QWidget* settings = SettingsWindow::window();
    ASSERT_TRUE(settings);
    settings->showMinimized();
    ASSERT_TRUE(settings->isMinimized());
    // The popover's gear.
    SettingsWindow::show(std::nullopt);
    EXPECT_EQ(SettingsWindow::window(), settings);
    EXPECT_FALSE(settings->isMinimized());
    EXPECT_TRUE(settings->isVisible());
}

}  // namespace
}  // namespace bringForwardTest
