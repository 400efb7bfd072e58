#pragma once
// A StatusNotifierWatcher of the test's own on the session bus, with a host: tray items
// register with it as they would with a desktop panel. It keeps the services that
// registered, and reads an item's tooltip and context menu, and clicks a menu entry, the
// way a panel does.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace fakeTrayWatcher {

inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
inline const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// How long a call to an item waits for its answer: the bus's own default, room for a
// sanitized application on a loaded machine.
inline constexpr int callTimeoutMs = 25'000;

class FakeTrayWatcher : public QDBusVirtualObject {
public:
    FakeTrayWatcher() : bus_(QDBusConnection::sessionBus()) {
        registered_ = bus_.registerVirtualObject(watcherPath, this) && bus_.registerService(watcherService);
    }
    ~FakeTrayWatcher() override {
        bus_.unregisterService(watcherService);
        bus_.unregisterObject(watcherPath);
    }

    bool registered() const { return registered_; }

    // The items that registered and whose service is still on the bus.
    QStringList items() const {
        QStringList present;
        for (const QString& service : items_)
            if (bus_.interface()->isServiceRegistered(service)) present << service;
        return present;
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierHostRegistered\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (message.interface() == watcherService && member == QStringLiteral("RegisterStatusNotifierItem")) {
            QString service = message.arguments().value(0).toString();
            // An item may give its object path instead of its service: the sender is the service then.
            if (service.startsWith('/')) service = message.service();
            if (!items_.contains(service)) items_ << service;
            connection.send(message.createReply());
            connection.send(QDBusMessage::createSignal(watcherPath, watcherService,
                                                       QStringLiteral("StatusNotifierItemRegistered"))
                            << service);
            return true;
        }
        if (message.interface() == watcherService && member == QStringLiteral("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() == propertiesInterface && member == QStringLiteral("Get")) {
            const QString name = message.arguments().value(1).toString();
            QVariant value;
            if (name == QStringLiteral("IsStatusNotifierHostRegistered")) value = true;
            else if (name == QStringLiteral("ProtocolVersion")) value = 0;
            else if (name == QStringLiteral("RegisteredStatusNotifierItems")) value = items();
            else return false;
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        return false;
    }

private:
    QDBusConnection bus_;
    bool registered_ = false;
    QStringList items_;
};

// A property of the item `service`, as the bus hands it over.
inline std::optional<QVariant> itemProperty(const QString& service, const QString& name) {
    QDBusMessage ask = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                      propertiesInterface, QStringLiteral("Get"));
    ask << QStringLiteral("org.kde.StatusNotifierItem") << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// The title of the item's tooltip (icon name, images, title, text).
inline std::optional<std::string> toolTipTitle(const QString& service) {
    std::optional<QVariant> value = itemProperty(service, QStringLiteral("ToolTip"));
    if (!value || !value->canConvert<QDBusArgument>()) return std::nullopt;
    const QDBusArgument tip = value->value<QDBusArgument>();
    QString icon, title, text;
    tip.beginStructure();
    tip >> icon;
    tip.beginArray();
    while (!tip.atEnd()) {
        int width = 0, height = 0;
        QByteArray pixels;
        tip.beginStructure();
        tip >> width >> height >> pixels;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    return title.toStdString();
}

struct MenuEntry {
    int id = 0;
    std::string label;
};

namespace detail {

inline void readLayout(const QDBusArgument& node, std::vector<MenuEntry>& entries) {
    int id = 0;
    node.beginStructure();
    node >> id;
    MenuEntry entry{id, {}};
    node.beginMap();
    while (!node.atEnd()) {
        QString key;
        QDBusVariant value;
        node.beginMapEntry();
        node >> key >> value;
        node.endMapEntry();
        if (key == QStringLiteral("label")) entry.label = value.variant().toString().toStdString();
    }
    node.endMap();
    if (!entry.label.empty()) entries.push_back(entry);
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        readLayout(child.variant().value<QDBusArgument>(), entries);
    }
    node.endArray();
    node.endStructure();
}

}  // namespace detail

// The entries of the item's context menu, with their labels.
inline std::vector<MenuEntry> menuEntries(const QString& service) {
    std::vector<MenuEntry> entries;
    std::optional<QVariant> path = itemProperty(service, QStringLiteral("Menu"));
    if (!path) return entries;
    QDBusMessage ask = QDBusMessage::createMethodCall(service, path->value<QDBusObjectPath>().path(),
                                                      QStringLiteral("com.canonical.dbusmenu"),
                                                      QStringLiteral("GetLayout"));
    ask << 0 << -1 << QStringList();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) return entries;
    detail::readLayout(reply.arguments().at(1).value<QDBusArgument>(), entries);
    return entries;
}

// Clicks the menu entry `id` of the item's context menu; whether the item took it.
inline bool clickMenuEntry(const QString& service, int id) {
    std::optional<QVariant> path = itemProperty(service, QStringLiteral("Menu"));
    if (!path) return false;
    QDBusMessage click = QDBusMessage::createMethodCall(service, path->value<QDBusObjectPath>().path(),
                                                        QStringLiteral("com.canonical.dbusmenu"),
                                                        QStringLiteral("Event"));
    click << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0u;
    return QDBusConnection::sessionBus().call(click, QDBus::Block, callTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace fakeTrayWatcher
