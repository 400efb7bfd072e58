/*
 * Turns a symbol name into a vector outline fitted to a given box. The drawing functions describe
 * shapes in fractions of a unit square, with y growing downwards, and combine strokes and areas
 * into one path on a square of side `grid`. drawn() looks the name up in the table and keeps each
 * finished path for the life of the process; path() scales a copy into the caller's box. Names not
 * in the table go to BarSymbols.
 */
#include "Tavrin_Kelvane/Queue/QueueSymbols.hpp"

#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"
#include "Tavrin_Kelvane/Queue/SymbolStrokes.hpp"

#include <QPolygonF>
#include <QTransform>

#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>

namespace QueueSymbols {

namespace {

using SymbolStrokes::grid;
using SymbolStrokes::polyline;
using SymbolStrokes::stroke;
using SymbolStrokes::strokeOf;

// Scales a point from unit fractions to the grid. polyline() is given unscaled fractions, so its
// points must not pass through here first.
QPointF at(const QPointF& p) { return p * grid; }
QRectF rect(double x, double y, double w, double h) { return QRectF(x * grid, y * grid, w * grid, h * grid); }

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPolygonF polygon;
    for (const QPointF& p : points) polygon << at(p);
    QPainterPath path;
    path.addPolygon(polygon);
    path.closeSubpath();
    return path;
}

// Here x and y are the centre and rx and ry the radii, while rect() takes the top left corner and
// the full size.
QPainterPath ellipse(double x, double y, double rx, double ry) {
    QPainterPath path;
    path.addEllipse(at(QPointF(x, y)), rx * grid, ry * grid);
    return path;
}

QPainterPath disc() { return ellipse(0.5, 0.5, 0.46, 0.46); }
QPainterPath ring() { return strokeOf(ellipse(0.5, 0.5, 0.42, 0.42)); }

// The triangle is cut out of the disc, not drawn over it, so the background shows through and one
// colour is enough.
QPainterPath playCircle() { return disc().subtracted(polygon({{0.4, 0.3}, {0.72, 0.5}, {0.4, 0.7}})); }

QPainterPath pauseCircle() {
    QPainterPath bars;
    bars.addRect(rect(0.36, 0.3, 0.1, 0.4));
    bars.addRect(rect(0.54, 0.3, 0.1, 0.4));
    return disc().subtracted(bars);
}

// Both hands are one line bent at the centre, with lengths in proportion to r. For clock(), with r
// 0.42, it runs from (0.5, 0.248) through (0.5, 0.5) to (0.689, 0.626).
QPainterPath clockFace(double cx, double cy, double r) {
    QPainterPath face = strokeOf(ellipse(cx, cy, r, r));
    return face.united(strokeOf(polyline({{cx, cy - r * 0.6}, {cx, cy}, {cx + r * 0.45, cy + r * 0.3}})));
}

QPainterPath clock() { return clockFace(0.5, 0.5, 0.42); }

// x and y are the top left corner; the line runs along the top, down the diagonal and along the
// bottom. With side 0.3 at (0.06, 0.58) it ends at (0.36, 0.88).
QPainterPath zed(double x, double y, double side) {
    return strokeOf(polyline({{x, y}, {x + side, y}, {x, y + side}, {x + side, y + side}}), stroke * 0.8);
}

QPainterPath zzz() { return zed(0.06, 0.58, 0.3).united(zed(0.4, 0.36, 0.24)).united(zed(0.7, 0.14, 0.2)); }

QPainterPath phone() {
    QPainterPath body;
    body.addRoundedRect(rect(0.28, 0.06, 0.44, 0.88), 0.1 * grid, 0.1 * grid);
    return strokeOf(body).united(strokeOf(polyline({{0.44, 0.16}, {0.56, 0.16}}), stroke * 0.7));
}

QPainterPath phoneSlash() {
    const QPainterPath slash = polyline({{0.12, 0.1}, {0.88, 0.9}});
    // The wide band is cut away before the slash is added, which leaves a gap on both sides of it.
    // In the other order the cut would remove the slash too.
    return phone().subtracted(strokeOf(slash, stroke * 2.6)).united(strokeOf(slash));
}

// A narrower phone between two pairs of arcs, the outer ones wider.
QPainterPath phoneWaves() {
    QPainterPath body;
    body.addRoundedRect(rect(0.36, 0.12, 0.28, 0.76), 0.08 * grid, 0.08 * grid);
    QPainterPath shape = strokeOf(body).united(strokeOf(polyline({{0.46, 0.2}, {0.54, 0.2}}), stroke * 0.6));
    for (const double r : {0.2, 0.34}) {
        // Qt measures angles in degrees counter-clockwise from the right. An arc of 70 from 145
        // ends at 215 and is centred on 180, the left; one from -35 ends at 35 and is centred on
        // the right.
        for (const double start : {145.0, -35.0}) {  // the left arc, then the right one
            QPainterPath arc;
            // The square is centred on 0.5 with half side r + 0.14: it spans 0.16 to 0.84 for the
            // inner arcs and 0.02 to 0.98 for the outer ones.
            const QRectF box = rect(0.5 - r - 0.14, 0.5 - r - 0.14, 2 * (r + 0.14), 2 * (r + 0.14));
            // Without this move arcTo() would first draw a line from the path's origin to the
            // start of the arc.
            arc.arcMoveTo(box, start);
            arc.arcTo(box, start, 70);
            shape = shape.united(strokeOf(arc, stroke * 0.8));
        }
    }
    return shape;
}

QPainterPath boltFill() {
    return polygon({{0.6, 0.04}, {0.18, 0.58}, {0.46, 0.58}, {0.38, 0.96}, {0.82, 0.42}, {0.54, 0.42}});
}

QPainterPath cross(double cx, double cy, double half) {
    return strokeOf(polyline({{cx - half, cy - half}, {cx + half, cy + half}}))
        .united(strokeOf(polyline({{cx + half, cy - half}, {cx - half, cy + half}})));
}

QPainterPath xmarkCircle() { return ring().united(cross(0.5, 0.5, 0.14)); }

QPainterPath stopCircle() {
    QPainterPath square;
    square.addRoundedRect(rect(0.36, 0.36, 0.28, 0.28), 0.04 * grid, 0.04 * grid);
    return ring().united(square);
}

QPainterPath arrow(bool up, std::optional<double> bar) {
    // The values for down mirror those for up around 0.5, as 0.16 and 0.84 do. A bar passed in
    // must lie beyond the tip: 0.06 for up, 0.94 for down.
    const double tip = up ? 0.16 : 0.84, tail = up ? 0.9 : 0.1, wing = up ? 0.42 : 0.58;
    QPainterPath shape = strokeOf(polyline({{0.5, tail}, {0.5, tip}}))
                             .united(strokeOf(polyline({{0.24, wing}, {0.5, tip}, {0.76, wing}})));
    if (bar) shape = shape.united(strokeOf(polyline({{0.18, *bar}, {0.82, *bar}})));
    return shape;
}

QPainterPath checkmarkCircle() { return ring().united(strokeOf(polyline({{0.32, 0.52}, {0.45, 0.65}, {0.69, 0.37}}))); }

QPainterPath warningTriangle() {
    QPainterPath shape = strokeOf(polygon({{0.5, 0.1}, {0.92, 0.86}, {0.08, 0.86}}));
    shape = shape.united(strokeOf(polyline({{0.5, 0.38}, {0.5, 0.6}})));
    return shape.united(ellipse(0.5, 0.73, 0.05, 0.05));
}

QPainterPath clockBadge() {
    QPainterPath face = clockFace(0.42, 0.42, 0.34);
    const QPainterPath badge = ellipse(0.74, 0.74, 0.22, 0.22);
    // A disc of radius 0.22 is cleared from the face first, so the small cross stands in empty
    // space and does not merge with the clock's rim.
    return face.subtracted(badge).united(cross(0.74, 0.74, 0.09));
}

QPainterPath timer() {
    QPainterPath shape = strokeOf(ellipse(0.5, 0.56, 0.38, 0.38));
    shape = shape.united(strokeOf(polyline({{0.42, 0.08}, {0.58, 0.08}})));
    shape = shape.united(strokeOf(polyline({{0.5, 0.1}, {0.5, 0.18}})));
    return shape.united(strokeOf(polyline({{0.5, 0.56}, {0.68, 0.38}})));
}

// Two mirrored halves run from the lower point up to the notch at (0.5, 0.26) and back. These
// points are plain fractions that the last line scales together, so they must not go through at()
// as well.
QPainterPath heartFill() {
    QPainterPath outline;
    outline.moveTo(0.5, 0.88);
    outline.cubicTo(0.12, 0.62, 0.02, 0.42, 0.1, 0.25);
    outline.cubicTo(0.2, 0.06, 0.43, 0.08, 0.5, 0.26);
    outline.cubicTo(0.57, 0.08, 0.8, 0.06, 0.9, 0.25);
    outline.cubicTo(0.98, 0.42, 0.88, 0.62, 0.5, 0.88);
    return QTransform::fromScale(grid, grid).map(outline);
}

QPainterPath chevronForward() { return strokeOf(polyline({{0.36, 0.16}, {0.66, 0.5}, {0.36, 0.84}}), stroke * 1.2); }

struct Drawing {
    std::string_view name;
    // A plain function pointer, so a table entry can be a function or a lambda without captures;
    // the arrow entries use lambdas to fix their arguments.
    QPainterPath (*draw)();
};

const Drawing drawings[] = {
    {"play.circle.fill", playCircle},
    {"pause.circle.fill", pauseCircle},
    {"clock", clock},
    {"zzz", zzz},
    {"iphone", phone},
    {"iphone.slash", phoneSlash},
    {"iphone.radiowaves.left.and.right", phoneWaves},
    {"bolt.fill", boltFill},
    {"xmark.circle", xmarkCircle},
    {"stop.circle", stopCircle},
    {"arrow.up", [] { return arrow(true, std::nullopt); }},
    {"arrow.down", [] { return arrow(false, std::nullopt); }},
    {"arrow.up.to.line", [] { return arrow(true, 0.06); }},
    {"arrow.down.to.line", [] { return arrow(false, 0.94); }},
    {"checkmark.circle", checkmarkCircle},
    {"exclamationmark.triangle", warningTriangle},
    {"clock.badge.xmark", clockBadge},
    {"timer", timer},
    {"heart.fill", heartFill},
    {"chevron.forward", chevronForward},
};

// Each drawing is made once (its boolean operations are the costly part) and placed anew.
const QPainterPath* drawn(std::string_view name) {
    // Guards the lookup and the drawing together, so two threads asking for the same new name do
    // not draw it twice.
    static std::mutex mutex;
    // Entries are never erased, and a std::map does not move its nodes when others are added, so a
    // returned pointer stays valid after the lock is released.
    static std::map<std::string_view, QPainterPath> made;
    std::lock_guard lock(mutex);
    if (auto found = made.find(name); found != made.end()) return &found->second;
    for (const Drawing& drawing : drawings) {
        // The key is the table's own name, which refers to a string literal. The caller's view
        // could outlive its text and leave a dangling key.
        if (drawing.name == name) return &made.emplace(drawing.name, drawing.draw()).first->second;
    }
    // Unknown names are not remembered, so each request for one searches the table again.
    return nullptr;
}

}  // namespace

QPainterPath path(std::string_view name, const QRectF& box) {
    const QPainterPath* drawing = drawn(name);
    if (!drawing) return BarSymbols::path(name, box);
    // QTransform applies the operation added last first: the path is scaled, then moved. For a 14
    // by 14 box at (2, 2) the centre of the grid becomes (7, 7) and then (9, 9). Width and height
    // scale separately, so a box that is not square stretches the symbol.
    QTransform place;
    place.translate(box.left(), box.top());
    place.scale(box.width() / grid, box.height() / grid);
    return place.map(*drawing);
}

}  // namespace QueueSymbols
