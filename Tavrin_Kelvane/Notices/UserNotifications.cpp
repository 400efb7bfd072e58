/*
 * Talks to the desktop's notification server through asynchronous D-Bus calls, one queued step at
 * a time. Posting, removing and listing each enqueue a step, which first goes through reachServer
 * to learn the server's identity and markup support, and then works with table_. A step must call
 * `done` exactly once on every path, because that starts the next one. Closing signals arrive
 * outside the queue and take rows out of the same table.
 */
#include "Tavrin_Kelvane/Notices/UserNotifications.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <iostream>

namespace {

// Serves as both the bus name and the interface name in the calls below.
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString busService = QStringLiteral("org.freedesktop.DBus");

QDBusMessage callOf(const QString& method) { return QDBusMessage::createMethodCall(service, path, service, method); }

QDBusMessage busCallOf(const QString& method) {
    return QDBusMessage::createMethodCall(busService, QStringLiteral("/org/freedesktop/DBus"), busService, method);
}

// Runs `then` with the finished call, on this object's thread, once the answer is in.
template <class Then> void whenAnswered(QObject* context, const QDBusPendingCall& call, Then then) {
    // The watcher is a child of `context`, so when that object is destroyed the watcher goes too
    // and `then` does not run.
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [then](QDBusPendingCallWatcher* finished) {
        // Deleted later, not at once, because the watcher is still emitting this signal.
        finished->deleteLater();
        then(*finished);
    });
}

// Keeps an error text with line breaks on one line of the log.
QString oneLine(QString text) { return text.replace(u'\n', u' '); }

}  // namespace

// The table is loaded before any server is known. Steps use its ids only after adoptServer has
// compared the stored server with the present one.
UserNotifications::UserNotifications(std::filesystem::path table, QObject* parent)
    : QObject(parent), tablePath_(std::move(table)), table_(NoticeTable::load(tablePath_)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Without a session bus nothing is subscribed, and the object still works, with each post
        // ending in a beep.
        bus.connect(service, path, service, QStringLiteral("NotificationClosed"), this,
                    SLOT(notificationClosed(uint, uint)));
    }
}

QString UserNotifications::markupEscaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    // One pass over the input, so the ampersands added by an escape are not escaped again.
    for (QChar c : text) {
        if (c == u'&') out += QStringLiteral("&amp;");
        else if (c == u'<') out += QStringLiteral("&lt;");
        else if (c == u'>') out += QStringLiteral("&gt;");
        else out += c;
    }
    return out;
}

void UserNotifications::enqueue(Step step) {
    steps_.push_back(std::move(step));
    // While a step is running or the next is scheduled, the new one only waits in line; runNext
    // reaches it in order.
    if (!running_) runNext();
}

void UserNotifications::runNext() {
    if (steps_.empty()) {
        running_ = false;
        return;
    }
    // Set before the step runs, so a step that enqueues another does not start it in the middle of
    // its own work.
    running_ = true;
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // The next call starts from the event loop, so steps that finish at once do not nest.
    step([this] { QMetaObject::invokeMethod(this, [this] { runNext(); }, Qt::QueuedConnection); });
}

// Before the first attempt reached_ is empty and counts as reachable. After a failure the answer
// is false until a later step gets through.
bool UserNotifications::listingMayAnswer() const {
    return QDBusConnection::sessionBus().isConnected() && reached_.value_or(true);
}

// Runs GetId, GetCapabilities and GetNameOwner in turn and calls `then` once, with the server or
// with the reason for the first failure. The lambdas stand in reverse order because each one calls
// the next.
void UserNotifications::reachServer(std::function<void(std::optional<Server>, QString)> then) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        reached_ = false;
        then(std::nullopt, QStringLiteral("no session bus"));
        return;
    }
    auto failed = [this, then](const QString& why) {
        reached_ = false;
        then(std::nullopt, why);
    };
    auto withOwner = [this, bus, then, failed](bool markup) {
        // Asked after GetCapabilities, because a method call can make the bus start the server,
        // while asking for the owner of an unowned name is an error.
        QDBusMessage owner = busCallOf(QStringLiteral("GetNameOwner"));
        owner << service;
        whenAnswered(this, bus.asyncCall(owner), [this, then, failed, markup](const QDBusPendingCall& call) {
            QDBusPendingReply<QString> reply = call;
            if (reply.isError()) return failed(reply.error().message());
            reached_ = true;
            // The owner is a unique name such as ":1.42", which a restarted server does not get
            // back. The bus id in front separates equal names on different buses.
            const QString identity = busID_ + u' ' + reply.value();
            // Must come before `then`, so that the step sees only ids this server gave out.
            adoptServer(identity);
            then(Server{identity, markup}, QString());
        });
    };
    auto withCapabilities = [this, bus, failed, withOwner]() {
        // Asked each time: the server may have changed since the last call.
        whenAnswered(this, bus.asyncCall(callOf(QStringLiteral("GetCapabilities"))),
                     [failed, withOwner](const QDBusPendingCall& call) {
                         QDBusPendingReply<QStringList> capabilities = call;
                         if (capabilities.isError()) return failed(capabilities.error().message());
                         withOwner(capabilities.value().contains(QStringLiteral("body-markup")));
                     });
    };
    // The bus keeps its id for as long as it runs, so that is asked once; capabilities and owner
    // are asked for every step.
    if (!busID_.isEmpty()) {
        withCapabilities();
        return;
    }
    whenAnswered(this, bus.asyncCall(busCallOf(QStringLiteral("GetId"))),
                 [this, failed, withCapabilities](const QDBusPendingCall& call) {
                     QDBusPendingReply<QString> reply = call;
                     if (reply.isError()) return failed(reply.error().message());
                     busID_ = reply.value();
                     withCapabilities();
                 });
}

void UserNotifications::adoptServer(const QString& identity) {
    const std::string server = identity.toStdString();
    // The same identity keeps the stored rows, which is how notices stay known across a restart of
    // this application.
    if (table_.server == server) return;
    // Ids of another server, or of this one before it restarted, name nothing now.
    table_ = NoticeTable{server, {}};
    saveTable();
}

void UserNotifications::post(const QString& title, const QString& body, const std::optional<QString>& identifier) {
    const QString shownTitle = title.isEmpty() ? QStringLiteral("Терминал") : title;
    enqueue([this, shownTitle, body, identifier](std::function<void()> done) {
        reachServer([this, shownTitle, body, identifier, done](std::optional<Server> server, QString why) {
            if (!server) {
                unavailable(why);
                // Called on failure as well, or every later step would wait for good.
                done();
                return;
            }
            // Only the body is escaped, and only for a server that reads markup there; any other
            // would show the entities literally. The title goes as plain text.
            notify(shownTitle, server->markup ? markupEscaped(body) : body, identifier, done);
        });
    });
}

void UserNotifications::notify(const QString& title, const QString& body, const std::optional<QString>& identifier,
                               std::function<void()> done) {
    // Zero asks the server for a new notice. The lookup happens inside the step, so an earlier
    // post with the same identifier has already recorded its id and is replaced, not doubled.
    const uint replaces = identifier ? table_.idOf(identifier->toStdString()).value_or(0) : 0;
    QDBusMessage message = callOf(QStringLiteral("Notify"));
    // Application name, replaced notice, icon, summary, body, actions, hints and the
    // server's own time-out.
    message << appName << replaces << QString() << title << body << QStringList() << QVariantMap() << -1;
    whenAnswered(this, QDBusConnection::sessionBus().asyncCall(message),
                 [this, identifier, done](const QDBusPendingCall& call) {
                     QDBusPendingReply<uint> id = call;
                     if (id.isError()) {
                         unavailable(id.error().message());
                     } else if (identifier) {
                         // Only a notice with an identifier gets a row; one posted without it can
                         // be neither listed nor removed later.
                         table_.set(identifier->toStdString(), id.value());
                         saveTable();
                     }
                     done();
                 });
}

void UserNotifications::removeUserNotification(const QString& identifier) {
    enqueue([this, identifier](std::function<void()> done) {
        reachServer([this, identifier, done](std::optional<Server> server, QString) {
            // A removal queued right behind its post finds the id, since the post's step ends only
            // after recording it. No server or no row means there is nothing to close.
            const std::optional<uint> id = server ? table_.idOf(identifier.toStdString()) : std::nullopt;
            if (!id) {
                done();
                return;
            }
            // Taken out before the call, so the closing signal that follows finds no row and
            // causes no second save.
            table_.erase(identifier.toStdString());
            saveTable();
            QDBusMessage message = callOf(QStringLiteral("CloseNotification"));
            message << *id;
            // A notice the server no longer shows is an error there; it is gone either way.
            whenAnswered(this, QDBusConnection::sessionBus().asyncCall(message),
                         [done](const QDBusPendingCall&) { done(); });
        });
    });
}

void UserNotifications::deliveredNotificationIDs(const QString& prefix, std::function<void(const QStringList&)> then) {
    enqueue([this, prefix, then](std::function<void()> done) {
        // The answer comes from the table, but the server is reached first so that rows of a
        // former server are dropped. If it cannot be reached, `then` is not called, though the
        // queue moves on.
        reachServer([this, prefix, then, done](std::optional<Server> server, QString) {
            if (server) {
                QStringList shown;
                for (const NoticeTable::Notice& notice : table_.notices) {
                    const QString identifier = QString::fromStdString(notice.identifier);
                    if (identifier.startsWith(prefix)) shown << identifier;
                }
                then(shown);
            }
            done();
        });
    });
}

void UserNotifications::notificationClosed(uint id, uint) {
    // The signal may name a notice that has no row here; then nothing is written. Once a row is
    // gone, the next post with its identifier makes a new notice.
    if (table_.eraseID(id)) saveTable();
}

void UserNotifications::saveTable() {
    // A failed save leaves the table in memory in use and is reported once per run; later changes
    // try to save again.
    if (table_.save(tablePath_) || toldUnsaved_) return;
    toldUnsaved_ = true;
    std::cerr << "tavrin-kelvane: cannot write " << tablePath_.string()
              << "; notices still shown may be posted again after a restart\n";
}

void UserNotifications::unavailable(const QString& reason) {
    // The beep sounds for each post that fails, the message only for the first. Failed removals
    // and listings do not come here.
    QApplication::beep();
    if (toldUnavailable_) return;
    toldUnavailable_ = true;
    std::cerr << "tavrin-kelvane: notices cannot be shown (" << oneLine(reason).toStdString() << "); they only beep\n";
}
