// A window minimised through its window manager comes back when it is brought forward, on
// a real X display (the test entry runs it under xvfb-run) with a window manager of its
// own for the test: the window manager, not the toolkit, decides whether it is iconified,
// and it says so in the window's WM_STATE. Skipped on the offscreen platform.

#include "EventLoop.hpp"
#include "WindowManager.hpp"

#include "Tavrin_Kelvane/Windows/BringForward.hpp"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace bringForwardOnDisplayTest {
namespace {

using onDisplay::output;
using onDisplay::showManaged;
using onDisplay::WindowManager;
using onDisplay::wmState;

TEST(BringForwardOnDisplay, AWindowTheWindowManagerIconifiedComesBack) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << "openbox did not start";
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimised test window"));
    window.resize(300, 200);
    ASSERT_TRUE(showManaged(window));

    // As the owner does with the title bar's button: the window manager iconifies it.
    output(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(window.winId())});
    ASSERT_TRUE(pumpUntil([&] { return wmState(window) == QLatin1String("Iconic"); }));
    ASSERT_TRUE(pumpUntil([&] { return window.isMinimized(); }));

    bringForward(window);
    EXPECT_TRUE(pumpUntil([&] { return wmState(window) == QLatin1String("Normal"); })) << wmState(window).toStdString();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(pumpUntil([&] { return window.windowHandle()->isExposed(); }));
}

}  // namespace
}  // namespace bringForwardOnDisplayTest
