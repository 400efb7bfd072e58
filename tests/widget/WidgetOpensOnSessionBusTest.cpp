// Runs on a session bus of the test's own: a click on the widget, and its menu's "Открыть
// Tavrin Kelvane", ask the running application for its main window on the bus, with a
// request it acts on, and start the program (a stand-in here) for when it is not running.

#include "EventLoop.hpp"

#include "ChildProcess.hpp"
#include "Platform/Files.hpp"
#include "Platform/ProcessSpawn.hpp"
#include "TestFolder.hpp"
#include "widget/LoadWidget.hpp"
#include "widget/WidgetFigures.hpp"
#include "widget/WidgetWindow.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace widgetOpensOnSessionBusTest {
namespace {

// A user id no one has, so the window's one-per-size name is the test's own.
constexpr uid_t nobodysUid = 4'000'000'002u;

std::string readAll(const std::filesystem::path& p) { return Files::read(p).value_or(std::string()); }

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void sendPing() {
    ProcessSpawn::Request request;
    request.executable = "/usr/bin/dbus-send";
    request.arguments = {"--session", "--type=signal", "/com/plorva/TavrinVantor", "com.plorva.TavrinVantor.show",
                         "string:ping"};
    const pid_t pid = ProcessSpawn::start(request);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
}

void click(QWidget& window) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(10, 10), QPointF(window.mapToGlobal(QPoint(10, 10))), Qt::LeftButton, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
}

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

TEST(WidgetOpensOnSessionBus, AClickAndTheMenuAskTheRunningApplicationForItsMainWindow) {
    TestFolder dir;
    // The program as the widget starts it: a stand-in on PATH that counts its starts.
    const std::filesystem::path starts = dir / "starts";
    ASSERT_TRUE(Files::writeAtomically(dir / "tavrin-kelvane", "#!/bin/sh\necho x >> '" + starts.string() + "'\n", 0755));
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.path().string() + ":" + path).c_str(), 1);

    const std::filesystem::path heard = dir / "heard";
    const int out = ::open(heard.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    ProcessSpawn::Request listen;
    listen.executable = "/usr/bin/dbus-monitor";
    listen.arguments = {"--session", "type='signal',path='/com/plorva/TavrinVantor',member='show'"};
    listen.output = out;
    ChildGuard monitor = ProcessSpawn::start(listen);
    ::close(out);
    ASSERT_GT(monitor.pid(), 0);
    // dbus-monitor listens once it hears a signal of ours.
    ASSERT_TRUE(pumpUntil([&] {
        sendPing();
        return readAll(heard).find("ping") != std::string::npos;
    }));

    std::optional<WidgetInstance> instance = WidgetInstance::take(LoadWidget::Family::small, nobodysUid);
    ASSERT_TRUE(instance);
    WidgetWindow window(LoadWidget::Family::small, std::move(*instance));
    const std::string request = "string \"" + std::string(LoadWidget::openRequest) + "\"";

    click(window);
    EXPECT_TRUE(pumpUntil([&] { return count(readAll(heard), request) == 1; })) << readAll(heard);
    choose(window, QString::fromStdString(WidgetFigures::text("Открыть Tavrin Kelvane", Language::current())));
    EXPECT_TRUE(pumpUntil([&] { return count(readAll(heard), request) == 2; })) << readAll(heard);
    EXPECT_EQ(count(readAll(heard), "string \"\""), 0) << "an empty request asks for nothing";
    EXPECT_TRUE(pumpUntil([&] { return count(readAll(starts), "x") == 2; }));
    ::setenv("PATH", path.c_str(), 1);
}

}  // namespace
}  // namespace widgetOpensOnSessionBusTest
