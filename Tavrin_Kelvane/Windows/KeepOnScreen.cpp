/*
 * Fits windows into a screen's available area, counting the frame as well as the contents. Sizes
 * are cut to the room left after the frame's edges, and positions go through insideRoom. When
 * resizing or restoring, the window's minimum size wins over the room.
 */
#include "Tavrin_Kelvane/Windows/KeepOnScreen.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QSize frameEdges(const QWidget& window) {
    const QSize drawn = window.frameGeometry().size() - window.size();
    // Until the window manager has framed the window both sizes are equal and the difference says
    // nothing, so a constant stands in.
    if (window.testAttribute(Qt::WA_WState_Created) && (drawn.width() > 0 || drawn.height() > 0)) return drawn;
    return unknownFrameEdges;
}

QSize sizeInsideRoom(QSize wanted, QSize edges, QRect room) {
    // Edges larger than the room would give a negative size; it stops at zero.
    const QSize most = (room.size() - edges).expandedTo(QSize(0, 0));
    return wanted.boundedTo(most);
}

QRect hangingFrom(QRect anchor, QSize size, QRect room) {
    QRect frame(QPoint(anchor.left(), anchor.bottom() + 1), size);
    if (frame.bottom() > room.bottom()) {
        const int above = anchor.top() - room.top();
        const int below = room.bottom() - anchor.bottom();
        // Goes above if it fits there or if there is more space than below. With a room of rows 0
        // to 599, an anchor of 500 to 519 and a height of 200, the frame would end at 719; 500
        // rows are free above, so it takes 300 to 499.
        if (size.height() <= above || above > below) frame.moveBottom(anchor.top() - 1);
    }
    return insideRoom(frame, room);
}

std::optional<QRect> freeArea(const QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return std::nullopt;
    return screen->availableGeometry();
}

void resizeInsideScreen(QWidget& window, QSize wanted) {
    const std::optional<QRect> room = freeArea(window);
    window.resize(room ? sizeInsideRoom(wanted, frameEdges(window), *room).expandedTo(window.minimumSize()) : wanted);
}

bool restoreInsideScreen(QWidget& window, QRect kept) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect room = screen->availableGeometry();
        // The screen must hold the kept top-left corner and at least half the width: 400 of 1000
        // is too little, and the next screen is tried.
        if (!room.contains(kept.topLeft()) || room.intersected(kept).width() * 2 < kept.width()) continue;
        const QSize edges = frameEdges(window);
        const QSize size = sizeInsideRoom(kept.size(), edges, room).expandedTo(window.minimumSize());
        // The frame's title bar and borders lie above and around the contents.
        const QPoint contents(edges.width() / 2, edges.height() - edges.width() / 2);
        // Half the edge width is one side border, and the bottom border is taken to be as thick.
        // Edges of 8 by 34 put the contents 4 across and 30 down.
        const QRect frame = insideRoom(QRect(kept.topLeft() - contents, size + edges), room);
        window.setGeometry(QRect(frame.topLeft() + contents, size));
        return true;
    }
    return false;
}

void keepOnScreen(QWidget& window, QSize size) {
    const std::optional<QRect> room = freeArea(window);
    if (!room) return;
    // The frame's own edges (the title bar) as the window manager draws them now.
    const QRect frame = window.frameGeometry();
    const QSize edges = frame.size() - window.size();
    const QRect wanted(frame.topLeft(), size + edges.expandedTo(QSize(0, 0)));
    const QRect placed = insideRoom(wanted, *room);
    // Only moves the window; the new size serves to find the place and is not applied here.
    if (placed.topLeft() != frame.topLeft()) window.move(placed.topLeft());
}
