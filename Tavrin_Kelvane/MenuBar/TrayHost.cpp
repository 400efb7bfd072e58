/*
 * Asks the session bus and the X server afresh on each call and keeps no answer, so a caller can
 * repeat the question until a tray appears. Every failure on the way, such as no connection, no
 * reply or an error reply, counts as no tray.
 */
#include "Tavrin_Kelvane/MenuBar/TrayHost.hpp"

#include "Platform/Environment.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

#include <cstdlib>
#include <string>
#include <xcb/xcb.h>

namespace TrayHost {

namespace {

// The bus call blocks the calling thread, so this bounds how long a silent watcher can hold it up.
constexpr int busTimeoutMs = 1000;

// The screen number of the display name ("host:0.1" is screen 1); 0 when none is given.
int screenNumber() {
    const std::string display = Environment::variable("DISPLAY").value_or("");
    const auto colon = display.rfind(':');
    // Searched from the last colon on, so a dot in the host name is not taken for the screen's:
    // "my.host:0" gives 0.
    const auto dot = display.find('.', colon == std::string::npos ? 0 : colon);
    if (dot == std::string::npos) return 0;
    try {
        // std::stoi throws when no number follows the dot or it is too large; both end as screen
        // 0.
        return std::stoi(display.substr(dot + 1));
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

bool statusNotifierHost() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    if (!bus.interface()->isServiceRegistered(watcher)) return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(watcher, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    // Properties.Get takes the interface, here spelled like the service, and then the property.
    // Its answer comes wrapped in a variant, which is why the result is unwrapped twice.
    ask << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(ask, QDBus::Block, busTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

bool xembedTray() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber());
    // The 1 means "only if it exists": the server answers with no atom instead of creating one.
    // The reply is allocated by xcb and must be freed here; the connection belongs to Qt and stays
    // open.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    if (selection == XCB_ATOM_NONE) return false;  // never interned: nobody ever owned it
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!owner) return false;
    const bool owned = owner->owner != XCB_NONE;
    std::free(owner);
    return owned;
}

// The X server is asked only when the bus has no host.
bool present() { return statusNotifierHost() || xembedTray(); }

}  // namespace TrayHost
