#include "Tavrin_Kelvane/Notices/UserNotifications.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <iostream>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage callOf(const QString& method) { return QDBusMessage::createMethodCall(service, path, service, method); }

// Runs `then` with the finished call, on this object's thread, once the answer is in.
template <class Then> void whenAnswered(QObject* context, const QDBusPendingCall& call, Then then) {
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [then](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        then(*finished);
    });
}

}  // namespace

QString UserNotifications::markupEscaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'&') out += QStringLiteral("&amp;");
        else if (c == u'<') out += QStringLiteral("&lt;");
        else if (c == u'>') out += QStringLiteral("&gt;");
        else out += c;
    }
    return out;
}

void UserNotifications::post(const QString& title, const QString& body) {
    const QString shownTitle = title.isEmpty() ? QStringLiteral("Терминал") : title;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        unavailable(QStringLiteral("no session bus"));
        return;
    }
    // Asked each time: the server may have changed since the last notice.
    whenAnswered(this, bus.asyncCall(callOf(QStringLiteral("GetCapabilities"))),
                 [this, shownTitle, body](const QDBusPendingCall& call) {
                     QDBusPendingReply<QStringList> capabilities = call;
                     if (capabilities.isError()) {
                         unavailable(capabilities.error().message());
                         return;
                     }
                     const bool markup = capabilities.value().contains(QStringLiteral("body-markup"));
                     notify(shownTitle, markup ? markupEscaped(body) : body);
                 });
}

void UserNotifications::notify(const QString& title, const QString& body) {
    QDBusMessage message = callOf(QStringLiteral("Notify"));
    // Application name, replaced notice (none), icon, summary, body, actions, hints and
    // the server's own time-out.
    message << appName << 0u << QString() << title << body << QStringList() << QVariantMap() << -1;
    whenAnswered(this, QDBusConnection::sessionBus().asyncCall(message), [this](const QDBusPendingCall& call) {
        if (call.isError()) unavailable(call.error().message());
    });
}

void UserNotifications::unavailable(const QString& reason) {
    QApplication::beep();
    if (toldUnavailable_) return;
    toldUnavailable_ = true;
    QString oneLine = reason;
    oneLine.replace(u'\n', u' ');
    std::cerr << "tavrin-kelvane: notices cannot be shown (" << oneLine.toStdString() << "); they only beep\n";
}
