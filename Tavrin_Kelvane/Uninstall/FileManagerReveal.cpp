/*
 * Asks the file manager over D-Bus without blocking, and opens the parent folder if there is no
 * bus or the call fails.
 */
#include "Tavrin_Kelvane/Uninstall/FileManagerReveal.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace FileManagerReveal {

// `path` should be absolute: only the parent folder is resolved against the current directory.
void show(const std::string& path) {
    const QString file = QString::fromStdString(path);
    const QUrl parent = QUrl::fromLocalFile(QFileInfo(file).absolutePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(parent);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    // An error, including no reply within 5000 ms, leads to the fallback below. The watcher has no
    // parent and deletes itself there.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // `parent` is captured by value because show() has returned by then.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [parent](QDBusPendingCallWatcher* w) {
        if (w->isError()) QDesktopServices::openUrl(parent);
        w->deleteLater();
    });
}

}  // namespace FileManagerReveal
