#include "Tavrin_Kelvane/Windows/BringForward.hpp"

#include <QWidget>

void bringForward(QWidget& window) {
    // Clearing the flag maps the window again, which the window manager takes as restoring it.
    if (window.windowState() & Qt::WindowMinimized) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}
