#pragma once
// A window manager of the test's own on its X display: openbox for as long as the object
// lives, killed and reaped after, and the programs a test asks the display with.

#include "EventLoop.hpp"

#include <QGuiApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace onDisplay {

// What `program` printed, once it ended (killed when it takes past the patience).
inline QString output(const QString& program, const QStringList& arguments) {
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
inline QString wmState(const QWidget& window) {
    const QString line = output(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                                          QStringLiteral("WM_STATE")});
    for (const QString& state : {QStringLiteral("Normal"), QStringLiteral("Iconic")})
        if (line.contains(QStringLiteral("window state: ") + state)) return state;
    return {};
}

// Shows the window until the window manager manages it: a window mapped while the window
// manager is still settling in may be left unmanaged, and is mapped again. Whether it came.
inline bool showManaged(QWidget& window) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        window.show();
        if (pumpUntil([&] { return wmState(window) == QLatin1String("Normal"); }, eventPatience / 5)) return true;
        window.hide();
    }
    return false;
}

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
        // What the display server said of the focus as the window manager went arrives
        // now, not in the next test.
        QGuiApplication::sync();
        pumpQueued();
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

}  // namespace onDisplay
