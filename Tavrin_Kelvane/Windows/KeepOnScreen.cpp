#include "Tavrin_Kelvane/Windows/KeepOnScreen.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect insideRoom(QRect frame, QRect room) {
    const int x = std::max(room.left(), std::min(frame.left(), room.right() + 1 - frame.width()));
    const int y = std::max(room.top(), std::min(frame.top(), room.bottom() + 1 - frame.height()));
    frame.moveTopLeft(QPoint(x, y));
    return frame;
}

void keepOnScreen(QWidget& window, QSize size) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // The frame's own edges (the title bar) as the window manager draws them now.
    const QRect frame = window.frameGeometry();
    const QSize edges = frame.size() - window.size();
    const QRect wanted(frame.topLeft(), size + edges.expandedTo(QSize(0, 0)));
    const QRect placed = insideRoom(wanted, screen->availableGeometry());
    if (placed.topLeft() != frame.topLeft()) window.move(placed.topLeft());
}
