// The widget benchmark's reference: one QLabel window that reads widget.json on the same
// events as the widget (the reload file replaced, a renewal timer every 300 s) and shows
// its CPU figure as text.

#include "VantorCore/Companion/WidgetSnapshot.hpp"
#include "widget/LoadWidget.hpp"

#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/inotify.h>
#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label;
    label.resize(364, 382);
    auto read = [&label] {
        std::optional<WidgetSnapshot> s = WidgetSnapshot::load(LoadWidget::snapshotFile());
        label.setText(s ? QString::number(s->cpu) : QStringLiteral("—"));
    };
    read();
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ::inotify_add_watch(fd, LoadWidget::groupFolder().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE);
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    const std::string name = LoadWidget::reloadFile().filename().string();
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        alignas(inotify_event) char buffer[4096];
        bool asked = false;
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name == event->name) asked = true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        if (asked) read();
    });
    QTimer renewal;
    QObject::connect(&renewal, &QTimer::timeout, read);
    renewal.start(300'000);
    label.show();
    return app.exec();
}
