#include "Tavrin_Kelvane/Windows/ShowCentred.hpp"

#include "Tavrin_Kelvane/Windows/KeepOnScreen.hpp"
#include "Tavrin_Kelvane/Windows/BringForward.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget& window) {
    const std::optional<QRect> room = freeArea(window);
    if (!room) return;
    // No larger than the free area holds, frame included.
    resizeInsideScreen(window, window.size());
    // The frame as drawn now (the contents alone before the first show) in the middle; moved
    // only as far as it must for the edges a frame yet to be drawn will add to stay inside.
    QRect frame = window.frameGeometry();
    frame.moveCenter(room->center());
    const QSize drawn = frame.size() - window.size();
    const QRect whole(frame.topLeft(), frame.size() + (frameEdges(window) - drawn).expandedTo(QSize(0, 0)));
    window.move(insideRoom(whole, *room).topLeft());
}

void showCentred(QWidget& window) {
    centreOnScreen(window);
    bringForward(window);
}
