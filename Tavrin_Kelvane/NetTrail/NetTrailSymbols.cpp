/*
 * Builds small icons as outlines to be filled, from fractions of a box, so one set of numbers
 * serves any size. path picks a builder by exact name; the builders place points through at and
 * turn line work into fillable shapes through stroked. Unknown names go on to NetGuardSymbols.
 */
#include "Tavrin_Kelvane/NetTrail/NetTrailSymbols.hpp"

#include "Tavrin_Kelvane/NetGuard/NetGuardSymbols.hpp"

#include <QPainterPathStroker>

#include <cmath>

namespace NetTrailSymbols {

namespace {

// Gives the outline of the pen's stroke, because the result is filled: filling the bare lines
// would paint the area they enclose instead.
QPainterPath stroked(const QPainterPath& lines, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(lines);
}

// Maps fractions of the box to its coordinates: in a 16 by 16 box at the origin, (0.5, 0.05)
// becomes (8, 0.8).
QPointF at(const QRectF& box, double x, double y) {
    return {box.left() + x * box.width(), box.top() + y * box.height()};
}

QPainterPath ellipsisCircle(const QRectF& box) {
    const double w = box.width();
    QPainterPath ring;
    // The stroke reaches 4% of the width to either side of this line, so a 6% inset keeps the
    // ring's outer edge 2% inside the box.
    ring.addEllipse(box.adjusted(w * 0.06, w * 0.06, -w * 0.06, -w * 0.06));
    QPainterPath shape = stroked(ring, w * 0.08);
    for (const double x : {0.3, 0.5, 0.7}) shape.addEllipse(at(box, x, 0.5), w * 0.06, w * 0.06);
    return shape;
}

QPainterPath eye(const QRectF& box) {
    const double w = box.width();
    QPainterPath lid;
    lid.moveTo(at(box, 0.05, 0.5));
    lid.quadTo(at(box, 0.5, 0.05), at(box, 0.95, 0.5));
    lid.quadTo(at(box, 0.5, 0.95), at(box, 0.05, 0.5));
    QPainterPath shape = stroked(lid, w * 0.08);
    shape.addEllipse(at(box, 0.5, 0.5), w * 0.15, w * 0.15);
    return shape;
}

QPainterPath lock(const QRectF& box) {
    const double w = box.width();
    QPainterPath shackle;
    shackle.moveTo(at(box, 0.32, 0.48));
    shackle.lineTo(at(box, 0.32, 0.32));
    // Sweeps clockwise from the left end over the top to the right end; a positive sweep would
    // hang the bow downwards.
    shackle.arcTo(QRectF(at(box, 0.32, 0.12), at(box, 0.68, 0.48)), 180, -180);
    shackle.lineTo(at(box, 0.68, 0.48));
    QPainterPath shape = stroked(shackle, w * 0.09);
    QPainterPath body;
    body.addRoundedRect(QRectF(at(box, 0.2, 0.45), at(box, 0.8, 0.92)), w * 0.08, w * 0.08);
    // The shackle's ends at 0.48 dip below the body's top at 0.45, so both are merged into one
    // outline.
    return shape.united(body);
}

QPainterPath calendar(const QRectF& box) {
    const double w = box.width();
    QPainterPath frame;
    frame.addRoundedRect(QRectF(at(box, 0.1, 0.18), at(box, 0.9, 0.9)), w * 0.1, w * 0.1);
    QPainterPath shape = stroked(frame, w * 0.08);
    shape.addRect(QRectF(at(box, 0.1, 0.18), at(box, 0.9, 0.36)));
    for (const double x : {0.35, 0.5, 0.65}) {
        for (const double y : {0.52, 0.72}) shape.addRect(QRectF(at(box, x - 0.05, y - 0.05), at(box, x + 0.05, y + 0.05)));
    }
    return shape;
}

// A four-pointed star centred at (x, y) of the unit square, `r` its reach.
QPainterPath star(const QRectF& box, double x, double y, double r) {
    QPainterPath path;
    path.moveTo(at(box, x, y - r));
    // Each side bends towards the centre, its control point, which gives the star its hollow
    // flanks and thin tips.
    path.quadTo(at(box, x, y), at(box, x + r, y));
    path.quadTo(at(box, x, y), at(box, x, y + r));
    path.quadTo(at(box, x, y), at(box, x - r, y));
    path.quadTo(at(box, x, y), at(box, x, y - r));
    path.closeSubpath();
    return path;
}

QPainterPath sparkles(const QRectF& box) {
    QPainterPath shape = star(box, 0.42, 0.58, 0.36);
    shape.addPath(star(box, 0.78, 0.22, 0.18));
    shape.addPath(star(box, 0.8, 0.8, 0.12));
    return shape;
}

QPainterPath checkmark(const QRectF& box) {
    QPainterPath lines;
    lines.moveTo(at(box, 0.15, 0.55));
    lines.lineTo(at(box, 0.4, 0.8));
    lines.lineTo(at(box, 0.86, 0.22));
    return stroked(lines, box.width() * 0.12);
}

}  // namespace

QPainterPath path(std::string_view name, const QRectF& box) {
    if (name == "ellipsis.circle") return ellipsisCircle(box);
    if (name == "eye") return eye(box);
    if (name == "lock") return lock(box);
    if (name == "calendar") return calendar(box);
    if (name == "sparkles") return sparkles(box);
    if (name == "checkmark") return checkmark(box);
    return NetGuardSymbols::path(name, box);
}

}  // namespace NetTrailSymbols
