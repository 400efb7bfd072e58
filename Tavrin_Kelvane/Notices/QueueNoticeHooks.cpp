/*
 * Binds each hook to one UserNotifications object by reference, turning std::string into QString
 * on the way in and the listed identifiers back on the way out. The push notifier, name and clock
 * are moved in as given.
 */
#include "Tavrin_Kelvane/Notices/QueueNoticeHooks.hpp"

#include "Tavrin_Kelvane/Notices/UserNotifications.hpp"

QueueNotices::Hooks queueNoticeHooks(UserNotifications& notices, PushNotifier pushes, std::function<Date()> now,
                                     std::function<std::string()> macName) {
    QueueNotices::Hooks hooks;
    hooks.pushes = std::move(pushes);
    hooks.post = [&notices](const std::string& title, const std::string& body, const std::string& identifier) {
        // The identifier is handed over with every notice, so the table records its id and the
        // notice can be replaced or withdrawn later.
        notices.post(QString::fromStdString(title), QString::fromStdString(body), QString::fromStdString(identifier));
    };
    hooks.remove = [&notices](const std::string& identifier) {
        notices.removeUserNotification(QString::fromStdString(identifier));
    };
    hooks.list = [&notices](const std::string& prefix, std::function<void(const std::vector<std::string>&)> then) {
        // `then` is captured by value because the answer can come after this hook has returned. If
        // no server is reached, it is not called at all.
        notices.deliveredNotificationIDs(QString::fromStdString(prefix), [then](const QStringList& shown) {
            std::vector<std::string> identifiers;
            for (const QString& identifier : shown) identifiers.push_back(identifier.toStdString());
            then(identifiers);
        });
    };
    hooks.listingMayAnswer = [&notices] { return notices.listingMayAnswer(); };
    hooks.macName = std::move(macName);
    hooks.now = std::move(now);
    return hooks;
}
