/*
 * Builds symbol outlines as filled paths and fits them into a caller's box. path() asks drawn()
 * for the finished drawing; drawn() looks in its cache, then in the table from drawings(), whose
 * functions combine a few shape helpers with path union and subtraction. A name missing from that
 * table is passed on to QueueSymbols. The cache is shared by all callers and guarded by a mutex.
 */
#include "Tavrin_Kelvane/System/PopoverSymbols.hpp"

#include "Tavrin_Kelvane/Guard/GuardSymbols.hpp"
#include "Tavrin_Kelvane/Queue/QueueSymbols.hpp"

#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <numbers>
#include <vector>

namespace PopoverSymbols {

namespace {

// Drawn on a 100-unit square (boolean operations flatten curves, so they work on a large
// grid), then scaled into the box.
constexpr double unit = 100.0;
// Default stroke width in grid units; in a 14-point box it comes to 8 * 14 / 100 = 1.12 points.
constexpr double line = 8.0;

// Turns a centre line into a shape that can be filled. The width is split over both sides, so 8
// reaches 4 units to either side of the line.
QPainterPath outlined(const QPainterPath& centre, double width = line) {
    QPainterPathStroker pen;
    pen.setWidth(width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen.createStroke(centre);
}

// The list must not be empty, as its first point starts the path.
QPainterPath through(const std::vector<QPointF>& points, bool closed = false) {
    QPainterPath path(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    if (closed) path.closeSubpath();
    return path;
}

QPainterPath roundBox(double x, double y, double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath circle(double cx, double cy, double r) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

// Angles are in degrees, counter-clockwise from three o'clock. Moving to the arc's start first
// keeps arcTo() from drawing a line there from the origin.
QPainterPath arc(double cx, double cy, double r, double from, double span) {
    QPainterPath path;
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    path.arcMoveTo(box, from);
    path.arcTo(box, from, span);
    return path;
}

// Scales the bolt about the grid's centre and then puts that centre at (x, y). With (45, 50, 0.42)
// the tip (58, 4) lands at (48.36, 30.68).
QPainterPath boltShape(double x, double y, double scale) {
    std::vector<QPointF> points{{58, 4}, {18, 56}, {46, 56}, {38, 96}, {82, 42}, {54, 42}};
    for (QPointF& p : points) p = QPointF(x + (p.x() - 50) * scale, y + (p.y() - 50) * scale);
    return through(points, true);
}

QPainterPath flame() {
    QPainterPath outer(QPointF(50, 96));
    outer.cubicTo(QPointF(22, 96), QPointF(14, 72), QPointF(22, 54));
    outer.cubicTo(QPointF(28, 40), QPointF(42, 34), QPointF(46, 6));
    outer.cubicTo(QPointF(66, 22), QPointF(86, 46), QPointF(82, 68));
    outer.cubicTo(QPointF(80, 86), QPointF(68, 96), QPointF(50, 96));
    QPainterPath inner(QPointF(50, 90));
    inner.cubicTo(QPointF(38, 90), QPointF(34, 78), QPointF(40, 68));
    inner.cubicTo(QPointF(44, 62), QPointF(50, 58), QPointF(52, 48));
    inner.cubicTo(QPointF(62, 58), QPointF(66, 70), QPointF(62, 80));
    inner.cubicTo(QPointF(60, 86), QPointF(56, 90), QPointF(50, 90));
    return outer.subtracted(inner);
}

QPainterPath battery(double level) {
    // The 7-unit stroke leaves an inner space from x 11.5 to 78.5. The charge bar starts at 16 and
    // is 58 units wide when full, ending at 74, so the gap is 4.5 at both ends; level 0.75 ends it
    // at 59.5. The level is expected within 0 to 1.
    QPainterPath shape = outlined(roundBox(8, 30, 74, 40, 9), 7);
    shape.addRoundedRect(QRectF(85, 42, 7, 16), 3, 3);
    shape.addRoundedRect(QRectF(16, 38, 58 * level, 24), 4, 4);
    return shape.simplified();
}

// The 9-unit outline is cut out first, leaving a 4.5-unit gap around the bolt that is then added.
QPainterPath batteryBolt() { return battery(1.0).subtracted(outlined(boltShape(45, 50, 0.42), 9)).united(boltShape(45, 50, 0.42)); }

QPainterPath boltSlash() {
    const QPainterPath slash = through({{14, 10}, {86, 90}});
    // The cut is 20 wide and the slash 8, which leaves 6 clear units on both sides. Adding the
    // slash before the cut would erase it.
    return boltShape(50, 50, 0.9).subtracted(outlined(slash, 20)).united(outlined(slash));
}

QPainterPath powerplug() {
    QPainterPath shape = roundBox(24, 34, 52, 34, 10);
    shape.addRect(QRectF(34, 8, 9, 28));
    shape.addRect(QRectF(57, 8, 9, 28));
    return shape.united(outlined(through({{50, 66}, {50, 94}}))).simplified();
}

QPainterPath globe() {
    QPainterPath shape = outlined(circle(50, 50, 40));
    shape = shape.united(outlined(through({{10, 50}, {90, 50}}), 6));
    QPainterPath meridian;
    meridian.addEllipse(QPointF(50, 50), 17, 40);
    return shape.united(outlined(meridian, 6));
}

QPainterPath networkSlash() {
    const QPainterPath slash = through({{12, 12}, {88, 88}});
    return globe().subtracted(outlined(slash, 22)).united(outlined(slash));
}

QPainterPath wifi() {
    QPainterPath shape = circle(50, 80, 8);
    // From 45 degrees over 90 gives the upper quarter of a circle; the radii come to 21.6, 39.6
    // and 57.6.
    for (double r : {24.0, 44.0, 64.0}) shape = shape.united(outlined(arc(50, 88, r * 0.9, 45, 90)));
    return shape;
}

QPainterPath cable() {
    QPainterPath shape = roundBox(28, 8, 44, 44, 8);
    shape = shape.subtracted(roundBox(38, 18, 8, 14, 2)).subtracted(roundBox(54, 18, 8, 14, 2));
    shape.addRect(QRectF(40, 52, 20, 12));
    return shape.united(outlined(through({{50, 64}, {50, 94}}))).simplified();
}

// The overload guard's drawings, made on the same large square.
QPainterPath guardDrawing(std::string_view name) { return GuardSymbols::path(name, QRectF(0, 0, unit, unit)); }

// The last transform called is applied first: the centre moves to the origin, the bolt turns a
// quarter, and the centre moves back.
QPainterPath boltHorizontal() { return QTransform().translate(50, 50).rotate(90).translate(-50, -50).map(boltShape(50, 50, 0.86)); }

QPainterPath personBadge() {
    QPainterPath shape = outlined(circle(44, 50, 38), 7);
    shape = shape.united(circle(44, 38, 13));
    shape = shape.united(roundBox(22, 56, 44, 18, 9));
    // Clears room for the badge before the cross is drawn; in the other order the circle would
    // remove the cross.
    shape = shape.subtracted(circle(78, 78, 21));
    return shape.united(outlined(through({{70, 70}, {86, 86}}), 7)).united(outlined(through({{86, 70}, {70, 86}}), 7));
}

QPainterPath fanblades(bool filled) {
    QPainterPath shape = filled ? circle(50, 50, 12) : outlined(circle(50, 50, 10), 7);
    for (int blade = 0; blade < 3; ++blade) {
        QPainterPath leaf(QPointF(50, 50));
        leaf.cubicTo(QPointF(40, 30), QPointF(40, 8), QPointF(56, 6));
        leaf.cubicTo(QPointF(72, 6), QPointF(70, 30), QPointF(50, 50));
        // Turns the same leaf about the hub by 0, 120 and 240 degrees.
        const QPainterPath turned = QTransform().translate(50, 50).rotate(120.0 * blade).translate(-50, -50).map(leaf);
        shape = shape.united(filled ? turned : outlined(turned, 6));
    }
    return shape;
}

const std::map<std::string_view, std::function<QPainterPath()>>& drawings() {
    // The table holds functions rather than paths, so a symbol costs nothing until it is first
    // asked for.
    static const std::map<std::string_view, std::function<QPainterPath()>> all{
        {"flame", flame},
        {"battery.100.bolt", batteryBolt},
        {"battery.75", [] { return battery(0.75); }},
        {"bolt.slash", boltSlash},
        {"powerplug", powerplug},
        {"network", globe},
        {"network.slash", networkSlash},
        {"wifi", wifi},
        {"cable.connector", cable},
        {"bolt.horizontal", boltHorizontal},
        {"lock.shield", [] { return guardDrawing(GuardSymbols::lockShield); }},
        {"lock.shield.fill", [] { return guardDrawing(GuardSymbols::lockShieldFill); }},
        {"person.crop.circle.badge.xmark", personBadge},
        {"fanblades", [] { return fanblades(false); }},
        {"fanblades.fill", [] { return fanblades(true); }},
    };
    return all;
}

// Each drawing is made once and placed anew.
const QPainterPath* drawn(std::string_view name) {
    // Held while a drawing is made, so a function in the table must not call path() of this
    // namespace: it would lock the same mutex again.
    static std::mutex mutex;
    static std::map<std::string_view, QPainterPath> made;
    std::lock_guard lock(mutex);
    if (auto found = made.find(name); found != made.end()) return &found->second;
    auto drawing = drawings().find(name);
    if (drawing == drawings().end()) return nullptr;
    // The key comes from the static table, not from the caller's view, whose text may be gone
    // later. Map nodes do not move and entries are not erased, so the returned pointer stays valid
    // after the lock is released.
    return &made.emplace(drawing->first, drawing->second()).first->second;
}

}  // namespace

QPainterPath path(std::string_view name, const QRectF& box) {
    const QPainterPath* drawing = drawn(name);
    if (!drawing) return QueueSymbols::path(name, box);
    QTransform place;
    // Points are scaled first and then moved: in a 14-unit box at (0, 3) the grid's centre (50,
    // 50) lands at (7, 10).
    place.translate(box.left(), box.top());
    place.scale(box.width() / unit, box.height() / unit);
    return place.map(*drawing);
}

}  // namespace PopoverSymbols
