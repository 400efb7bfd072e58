/*
 * Plays the desktop's notification service for the tests: posts are recorded and given ids, and
 * taking a shown notice off emits the closed signal with its reason. The set of shown ids links
 * these paths, so a notice already gone is not reported again.
 */
#include "NotificationServer.hpp"

namespace notificationServer {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// The reasons of NotificationClosed.
constexpr uint expired = 1;
constexpr uint closedByCall = 3;

}  // namespace

NotificationServer::NotificationServer(QStringList capabilities, QString connection)
    : capabilities_(std::move(capabilities)), connection_(std::move(connection)),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection_)) {
    // The object is exported before the name is claimed, so a client that sees the name finds the
    // object behind it.
    registered_ = bus_.registerObject(path, service, this,
                                      QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
                  bus_.registerService(service);
}

NotificationServer::~NotificationServer() {
    bus_.unregisterService(service);
    bus_.unregisterObject(path);
    QDBusConnection::disconnectFromBus(connection_);
}

uint NotificationServer::Notify(const QString& app, uint replaces, const QString&, const QString& title,
                                const QString& body, const QStringList&, const QVariantMap&, int timeout) {
    posted.push_back({app, replaces, title, body, timeout});
    // Replacing an id no longer shown gets a new one. Ids start at 1, since 0 means nothing is
    // replaced.
    if (replaces != 0 && shown.count(replaces)) return replaces;
    shown.insert(++lastID_);
    return lastID_;
}

void NotificationServer::CloseNotification(uint id) {
    closeRequests.push_back(id);
    if (shown.erase(id)) Q_EMIT NotificationClosed(id, closedByCall);
}

void NotificationServer::expire(uint id) {
    if (shown.erase(id)) Q_EMIT NotificationClosed(id, expired);
}

}  // namespace notificationServer
