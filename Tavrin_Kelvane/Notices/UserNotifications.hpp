#pragma once
// The owner's notices: desktop notifications through the notification server of the
// session bus (org.freedesktop.Notifications), each a new one that replaces none.
// Without a session bus, or with no server on it, a notice only beeps, and the first
// such notice of the run says why on standard error.

#include <QObject>
#include <QString>

class UserNotifications : public QObject {
public:
    using QObject::QObject;

    // The name the server shows the notices under.
    static inline const QString appName = QStringLiteral("Tavrin Kelvane");

    // Posts one notice and returns at once; an empty title becomes "Терминал". The body
    // is escaped when the server reads markup in bodies.
    void post(const QString& title, const QString& body);

    // `&`, `<` and `>` as the markup of notification bodies writes them.
    static QString markupEscaped(const QString& text);

private:
    void notify(const QString& title, const QString& body);
    // No server took the notice: a beep, and the reason once per run.
    void unavailable(const QString& reason);

    bool toldUnavailable_ = false;
};
