// A window minimised through its window manager comes back when it is brought forward, on
// a real X display (the test entry runs it under xvfb-run) with a window manager of its
// own for the test: the window manager, not the toolkit, decides whether it is iconified,
// and it says so in the window's WM_STATE. Skipped on the offscreen platform.

#include "EventLoop.hpp"

#include "Tavrin_Kelvane/Windows/BringForward.hpp"

#include <QGuiApplication>
#include <QProcess>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace bringForwardOnDisplayTest {
namespace {

QString output(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(static_cast<int>(eventPatience * 1000))) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The window state the window manager gave the window: "Normal", "Iconic", or empty while
// it manages none.
QString wmState(const QWidget& window) {
    const QString line = output(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                                          QStringLiteral("WM_STATE")});
    for (const QString& state : {QStringLiteral("Normal"), QStringLiteral("Iconic")})
        if (line.contains(QStringLiteral("window state: ") + state)) return state;
    return {};
}

// Openbox on the test's display for as long as the object lives, killed and reaped after.
class WindowManager {
public:
    WindowManager() {
        process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        started_ = process_.waitForStarted(static_cast<int>(eventPatience * 1000));
    }
    ~WindowManager() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether it started and now manages the display: it lists the windows it manages on the
    // root window once it has taken over the screen, not before (a window mapped while it
    // only just announced itself may stay unmanaged).
    bool running() {
        return started_ && pumpUntil([] {
                   return output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")})
                       .contains(QStringLiteral("(WINDOW)"));
               });
    }

private:
    QProcess process_;
    bool started_ = false;
};

TEST(BringForwardOnDisplay, AWindowTheWindowManagerIconifiedComesBack) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    WindowManager manager;
    ASSERT_TRUE(manager.running()) << "openbox did not start";
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimised test window"));
    window.resize(300, 200);
    // A window mapped while the window manager is still settling in may be left unmanaged:
    // mapped again until it is managed.
    const auto managed = [&] {
        for (int attempt = 0; attempt < 5; ++attempt) {
            window.show();
            if (pumpUntil([&] { return wmState(window) == QLatin1String("Normal"); }, eventPatience / 5)) return true;
            window.hide();
        }
        return false;
    };
    ASSERT_TRUE(managed());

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
