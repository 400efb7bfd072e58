#pragma once
// Whether the desktop has somewhere to put tray items: a StatusNotifierWatcher on the
// session bus with a host registered, or an XEmbed system tray on the X display. Asked
// directly, because the toolkit keeps its first answer about the bus for the life of the
// process: asked while the session is still starting, it would never use a watcher that
// comes up later.

namespace TrayHost {

// The session bus has a StatusNotifierWatcher that reports a host.
bool statusNotifierHost();
// The X display's system-tray selection has an owner.
bool xembedTray();
// Either of the two.
bool present();

}  // namespace TrayHost
