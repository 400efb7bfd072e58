#include "Tavrin_Kelvane/Windows/ShowCentred.hpp"

#include "Tavrin_Kelvane/Windows/KeepOnScreen.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget& window) {
    const std::optional<QRect> room = freeArea(window);
    if (!room) return;
    // No larger than the free area holds, frame included, and never above or left of it.
    resizeInsideScreen(window, window.size());
    const QSize edges = frameEdges(window);
    QRect frame(QPoint(), window.size() + edges);
    frame.moveCenter(room->center());
    window.move(insideRoom(frame, *room).topLeft());
}

void showCentred(QWidget& window) {
    centreOnScreen(window);
    window.show();
    window.raise();
    window.activateWindow();
}
