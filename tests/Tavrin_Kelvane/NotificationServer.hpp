#pragma once
// A notification server of the test's own (org.freedesktop.Notifications) on its own
// connection to the session bus: it records what it is asked, gives ids as a server does
// (a notice that replaces a shown one keeps its id) and reports closed notices.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <ostream>
#include <set>
#include <vector>

namespace notificationServer {

struct Posted {
    QString app;
    uint replaces = 0;
    QString title;
    QString body;
    int timeout = 0;
    bool operator==(const Posted&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Posted& p) {
    return out << "{" << p.app.toStdString() << ", " << p.replaces << ", " << p.title.toStdString() << ", "
               << p.body.toStdString() << ", " << p.timeout << "}";
}

class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // `connection` names the server's own connection: a second server under another name
    // is another server to its clients.
    explicit NotificationServer(QStringList capabilities,
                                QString connection = QStringLiteral("test-notification-server"));
    ~NotificationServer() override;

    bool registered() const { return registered_; }
    // Takes a shown notice off as if it expired, and reports it closed.
    void expire(uint id);

    std::vector<Posted> posted;
    std::vector<uint> closeRequests;  // ids asked to close, in order
    std::set<uint> shown;             // ids on screen

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities_; }
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& title, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);

Q_SIGNALS:
    void NotificationClosed(uint id, uint reason);

private:
    QStringList capabilities_;
    QString connection_;
    QDBusConnection bus_;
    bool registered_ = false;
    uint lastID_ = 0;
};

}  // namespace notificationServer
