#pragma once
// The owner's notices: desktop notifications through the notification server of the
// session bus (org.freedesktop.Notifications).
//
// A notice posted with an identifier keeps one banner: posting the identifier again
// replaces the banner the server still shows (its id goes in as `replaces_id`), and
// removing it closes that banner. The server lists nothing, so the notices posted with
// an identifier and not reported closed (`NotificationClosed`) are kept in a table in the
// caches folder (NoticeTable), stamped with the server's identity; the table of another
// server, or of this one before it restarted, is dropped at the first contact.
//
// Calls go to the server one at a time, in the order they were made. Without a session
// bus, or with no server on it, posting only beeps (the first such notice of the run says
// why on standard error), and removing and listing do nothing: a listing is then never
// answered.

#include "Tavrin_Kelvane/Notices/NoticeTable.hpp"

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>

class UserNotifications : public QObject {
    Q_OBJECT

public:
    // The table is kept in `table`.
    explicit UserNotifications(std::filesystem::path table = NoticeTable::defaultFile(), QObject* parent = nullptr);

    // The name the server shows the notices under.
    static inline const QString appName = QStringLiteral("Tavrin Kelvane");

    // Posts one notice and returns at once; an empty title becomes "Терминал". The body
    // is escaped when the server reads markup in bodies. With an identifier the notice
    // replaces the one shown under it.
    void post(const QString& title, const QString& body, const std::optional<QString>& identifier = std::nullopt);

    // Closes the notice posted under the identifier, if the server still shows it.
    void removeUserNotification(const QString& identifier);

    // Calls `then` later, on this thread, with the identifiers beginning with `prefix` of
    // the notices still shown, in the order they were first posted. Never called without
    // a server.
    void deliveredNotificationIDs(const QString& prefix, std::function<void(const QStringList&)> then);

    // False once the session bus or the server was found missing (until it is found
    // again): a listing asked now would not be answered.
    bool listingMayAnswer() const;

    // `&`, `<` and `>` as the markup of notification bodies writes them.
    static QString markupEscaped(const QString& text);

private Q_SLOTS:
    void notificationClosed(uint id, uint reason);

private:
    // One call to the server; it runs `done` when it is finished, whatever came of it.
    using Step = std::function<void(std::function<void()> done)>;
    void enqueue(Step step);
    void runNext();
    // The server that answered: who it is, and whether it reads markup in bodies.
    struct Server {
        QString identity;
        bool markup = false;
    };
    // Learns who serves notifications now (asking its capabilities first, which starts a
    // server the bus starts on demand); `then` gets it, or nothing and why there is none.
    // The table is made the current server's before `then` runs.
    void reachServer(std::function<void(std::optional<Server> server, QString why)> then);
    void adoptServer(const QString& identity);
    void notify(const QString& title, const QString& body, const std::optional<QString>& identifier,
                std::function<void()> done);
    void saveTable();
    // No server took the notice: a beep, and the reason once per run.
    void unavailable(const QString& reason);

    std::filesystem::path tablePath_;
    NoticeTable table_;
    QString busID_;  // the bus's id, asked once
    std::optional<bool> reached_;  // whether the last contact found a server
    std::deque<Step> steps_;
    bool running_ = false;
    bool toldUnavailable_ = false;
    bool toldUnsaved_ = false;
};
