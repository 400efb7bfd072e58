#include "Tavrin_Kelvane/Windows/ShowCentred.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void showCentred(QWidget& window) {
    centreOnScreen(window);
    window.show();
    window.raise();
    window.activateWindow();
}
