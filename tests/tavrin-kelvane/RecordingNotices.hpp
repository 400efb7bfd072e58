/*
 * Claims the notification service's name and object path on the session bus and turns the Notify
 * calls that arrive there into entries a test can compare or print. The constructor claims both,
 * handleMessage fills the list as Qt dispatches messages, and the destructor gives both back.
 * Check registered() first: without the name, calls addressed to it do not arrive here.
 */
#pragma once
// A notification server of the test's own (org.freedesktop.Notifications) on the session
// bus the test runs on (its ctest entry under dbus-run-session): it records what is
// posted, answering while the test waits in the event loop.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include <ostream>
#include <string>
#include <vector>

namespace recordingNotices {

inline const QString service = QStringLiteral("org.freedesktop.Notifications");
inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

struct Posted {
    std::string app, title, body;
    int timeout = 0;
    bool operator==(const Posted&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Posted& p) {
    return out << "{" << p.app << ", " << p.title << ", " << p.body << ", " << p.timeout << "}";
}

// A notification server on the session bus, answering while the test waits in the event loop.
class NotificationServer : public QDBusVirtualObject {
public:
    NotificationServer() : bus_(QDBusConnection::sessionBus()) {
        // The path comes first, so whoever sees the name owned finds an object behind it; if the
        // path is refused, the name is not requested.
        registered_ = bus_.registerVirtualObject(path, this) && bus_.registerService(service);
    }
    ~NotificationServer() override {
        // The session connection is shared and outlives this object, so both claims must be undone
        // here.
        bus_.unregisterService(service);
        bus_.unregisterObject(path);
    }
    bool registered() const { return registered_; }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
            "<arg type=\"u\" direction=\"out\"/></method>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // False makes Qt answer the caller with an error; a call that names no interface ends here
        // too.
        if (message.interface() != service) return false;
        if (message.member() == QStringLiteral("GetCapabilities")) {
            connection.send(message.createReply(QStringList{QStringLiteral("body")}));
            return true;
        }
        if (message.member() == QStringLiteral("Notify")) {
            const QList<QVariant> a = message.arguments();
            // Arguments 1, 2, 5 and 6 are not recorded; value() yields an empty string or 0 where
            // an argument is absent.
            posted.push_back({a.value(0).toString().toStdString(), a.value(3).toString().toStdString(),
                              a.value(4).toString().toStdString(), a.value(7).toInt()});
            // The id is the count after appending: 1 for the first notice, 2 for the second.
            connection.send(message.createReply(QVariant::fromValue(uint(posted.size()))));
            return true;
        }
        return false;
    }

    std::vector<Posted> posted;

private:
    QDBusConnection bus_;
    bool registered_ = false;
};

}  // namespace recordingNotices
