/*
 * Builds symbol outlines from strokes and discs and turns them into icons. A name is looked up in
 * a table of drawing functions, and the outline found is fitted into the box the caller gives; a
 * name the table lacks falls through to the settings' drawings. An icon takes one such outline and
 * paints it twice, once for each colour. Nothing is cached, so every request draws again.
 */
#include "Tavrin_Kelvane/MainWindow/SectionSymbols.hpp"

#include "Tavrin_Kelvane/Queue/SymbolStrokes.hpp"
#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace SectionSymbols {
namespace {

using SymbolStrokes::grid;
using SymbolStrokes::polyline;
using SymbolStrokes::strokeOf;

// Scales a path given in fractions of a unit square up to the grid the stroke helpers share. The
// rounded rectangles and the arc need it before strokeOf; the polyline points are passed as
// fractions.
QPainterPath up(const QPainterPath& unit) { return QTransform::fromScale(grid, grid).map(unit); }

// A clock face whose rim runs round into an arrow head at its upper left.
QPainterPath clockArrow() {
    // Qt counts angles anticlockwise from three o'clock, so the arc starts at 150 degrees and runs
    // 300 clockwise, leaving a 60 degree gap on the left. Its start, about (0.15, 0.30), is where
    // the arrow head's middle point lies. Without arcMoveTo a line from the origin would join the
    // rim.
    QPainterPath rim;
    rim.arcMoveTo(QRectF(0.1, 0.1, 0.8, 0.8), 150);
    rim.arcTo(QRectF(0.1, 0.1, 0.8, 0.8), 150, -300);
    // The strokes are united into one outline because they overlap: merely added to one path, the
    // overlaps would become holes under Qt's default odd-even fill.
    return strokeOf(up(rim), 0.08)
        .united(strokeOf(polyline({{0.06, 0.2}, {0.15, 0.31}, {0.28, 0.22}}), 0.08))
        .united(strokeOf(polyline({{0.5, 0.28}, {0.5, 0.5}, {0.65, 0.6}}), 0.08));
}

// Three dots joined by a dotted triangle.
QPainterPath connectedPoints() {
    const QPointF corners[] = {{0.5, 0.16}, {0.16, 0.8}, {0.84, 0.8}};
    QPainterPath path;
    for (int side = 0; side < 3; ++side) {
        // The remainder closes the triangle: side 2 runs from corner 2 back to corner 0.
        const QPointF from = corners[side], to = corners[(side + 1) % 3];
        // Three dots a side, kept away from the ends so that they stay clear of the corner discs:
        // on the shortest side, 0.68 long, the first dot's centre is 0.204 from the corner, more
        // than the two radii together (0.11 + 0.035).
        for (double t : {0.3, 0.5, 0.7}) {
            QPainterPath dot;
            dot.addEllipse((from + (to - from) * t) * grid, 0.035 * grid, 0.035 * grid);
            path = path.united(dot);
        }
    }
    for (const QPointF& corner : corners) {
        QPainterPath dot;
        dot.addEllipse(corner * grid, 0.11 * grid, 0.11 * grid);
        path = path.united(dot);
    }
    return path;
}

// A rounded app tile with a downward arrow in it.
QPainterPath arrowDownApp() {
    QPainterPath tile;
    tile.addRoundedRect(QRectF(0.1, 0.1, 0.8, 0.8), 0.2, 0.2);
    return strokeOf(up(tile), 0.08)
        .united(strokeOf(polyline({{0.5, 0.28}, {0.5, 0.68}}), 0.08))
        .united(strokeOf(polyline({{0.34, 0.52}, {0.5, 0.68}, {0.66, 0.52}}), 0.08));
}

// A bin with a lid and a handle.
QPainterPath trash() {
    return strokeOf(polyline({{0.14, 0.24}, {0.86, 0.24}}), 0.08)
        .united(strokeOf(polyline({{0.38, 0.24}, {0.4, 0.12}, {0.6, 0.12}, {0.62, 0.24}}), 0.08))
        .united(strokeOf(polyline({{0.24, 0.32}, {0.3, 0.88}, {0.7, 0.88}, {0.76, 0.32}}), 0.08))
        .united(strokeOf(polyline({{0.42, 0.42}, {0.43, 0.76}}), 0.06))
        .united(strokeOf(polyline({{0.58, 0.42}, {0.57, 0.76}}), 0.06));
}

// A screen on a stand.
QPainterPath desktopComputer() {
    QPainterPath screen;
    screen.addRoundedRect(QRectF(0.06, 0.14, 0.88, 0.56), 0.07, 0.07);
    return strokeOf(up(screen), 0.08)
        .united(strokeOf(polyline({{0.5, 0.7}, {0.5, 0.84}}), 0.08))
        .united(strokeOf(polyline({{0.32, 0.86}, {0.68, 0.86}}), 0.08));
}

// A phone with an arrow leaving it to the right.
QPainterPath phoneArrow() {
    QPainterPath phone;
    phone.addRoundedRect(QRectF(0.1, 0.08, 0.42, 0.84), 0.09, 0.09);
    return strokeOf(up(phone), 0.08)
        .united(strokeOf(polyline({{0.25, 0.8}, {0.37, 0.8}}), 0.06))
        .united(strokeOf(polyline({{0.52, 0.5}, {0.92, 0.5}}), 0.08))
        .united(strokeOf(polyline({{0.78, 0.36}, {0.92, 0.5}, {0.78, 0.64}}), 0.08));
}

// Pairs a name with the function that draws it, so an outline is built only when its name is asked
// for.
struct Drawing {
    std::string_view name;
    QPainterPath (*draw)();
};

const Drawing drawings[] = {
    {"clock.arrow.circlepath", clockArrow},
    {"point.3.connected.trianglepath.dotted", connectedPoints},
    {"arrow.down.app", arrowDownApp},
    {"trash", trash},
    {"desktopcomputer", desktopComputer},
    {"iphone.and.arrow.forward", phoneArrow},
};

// Paints the outline into a square of side logical points, backed by side times ratio pixels: 18
// points at ratio 2 make a 36 pixel pixmap. The ratio is set before the painter opens, so the
// outline keeps its logical coordinates. The transparent fill is needed because a new pixmap's
// contents are undefined.
QPixmap drawn(const QPainterPath& outline, const QColor& color, int side, qreal ratio) {
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline, color);
    return pixmap;
}

}  // namespace

QPainterPath path(std::string_view name, const QRectF& box) {
    // The table's functions draw on the grid; placed fits the result to the box. An unknown name
    // gives an empty path, which anyPath takes as the sign to look further.
    for (const Drawing& drawing : drawings)
        if (drawing.name == name) return SymbolStrokes::placed(drawing.draw(), box);
    return {};
}

QPainterPath anyPath(std::string_view name, const QRectF& box) {
    if (QPainterPath own = path(name, box); !own.isEmpty()) return own;
    return SettingsSymbols::path(name, box);
}

// The outline is made once in logical points and shared by both pixmaps. The pixel ratio is the
// widget's at the time of the call, so an icon has to be made again to suit a screen with another
// ratio. Qt picks the Selected pixmap when an item is drawn as selected.
QIcon icon(std::string_view name, const QColor& normal, const QColor& selected, int side, const QWidget& widget) {
    const QPainterPath outline = anyPath(name, QRectF(0, 0, side, side));
    const qreal ratio = widget.devicePixelRatioF();
    QIcon made;
    made.addPixmap(drawn(outline, normal, side, ratio), QIcon::Normal);
    made.addPixmap(drawn(outline, selected, side, ratio), QIcon::Selected);
    return made;
}

}  // namespace SectionSymbols
