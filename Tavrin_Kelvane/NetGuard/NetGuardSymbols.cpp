/*
 * Builds each symbol as a filled shape from coordinates in a unit square, so one drawing serves
 * every size. path() picks the drawing by its exact name, at() scales points into the box, and
 * stroked() turns lines into areas, with widths given as shares of the box's width. Heights and
 * vertical insets are partly taken from the width too, which is why the box has to be square.
 * Parts with different stroke widths are stroked apart and then united, so callers need a single
 * fill and no pen.
 */
#include "Tavrin_Kelvane/NetGuard/NetGuardSymbols.hpp"

#include "Tavrin_Kelvane/Queue/QueueSymbols.hpp"

#include <QPainterPathStroker>

#include <cmath>

namespace NetGuardSymbols {

namespace {

// A line drawing turned into a fillable outline of the given stroke width.
QPainterPath stroked(const QPainterPath& lines, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(lines);
}

// The unit square's point (x, y) in the box.
QPointF at(const QRectF& box, double x, double y) {
    return {box.left() + x * box.width(), box.top() + y * box.height()};
}

// The stroke lies half inside and half outside the ellipse, so the inset must exceed half the
// width. In a box 20 wide the ring is inset by 1.2 and its stroke is 1.8, leaving its outer edge
// 0.3 inside the box.
QPainterPath pauseCircle(const QRectF& box) {
    const double w = box.width();
    QPainterPath ring;
    ring.addEllipse(box.adjusted(w * 0.06, w * 0.06, -w * 0.06, -w * 0.06));
    QPainterPath bars;
    bars.moveTo(at(box, 0.40, 0.33));
    bars.lineTo(at(box, 0.40, 0.67));
    bars.moveTo(at(box, 0.60, 0.33));
    bars.lineTo(at(box, 0.60, 0.67));
    return stroked(ring, w * 0.09).united(stroked(bars, w * 0.11));
}

QPainterPath circle(const QRectF& box) {
    const double w = box.width();
    QPainterPath ring;
    ring.addEllipse(box.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08));
    return stroked(ring, w * 0.09);
}

QPainterPath pin(const QRectF& box) {
    const double w = box.width();
    QPainterPath head;
    head.addEllipse(QRectF(at(box, 0.30, 0.08), QSizeF(w * 0.40, w * 0.40)));
    QPainterPath needle;
    needle.moveTo(at(box, 0.50, 0.46));
    needle.lineTo(at(box, 0.50, 0.94));
    // The head ends at 0.48 and the needle starts at 0.46, so they overlap without a gap. Uniting
    // them matters: with both merely added to one path, the odd-even fill would leave a hole in
    // the overlap.
    return head.united(stroked(needle, w * 0.10));
}

QPainterPath branch(const QRectF& box) {
    const double w = box.width();
    QPainterPath lines;
    lines.moveTo(at(box, 0.50, 0.95));
    lines.lineTo(at(box, 0.50, 0.55));
    lines.lineTo(at(box, 0.22, 0.22));
    lines.moveTo(at(box, 0.50, 0.55));
    lines.lineTo(at(box, 0.78, 0.22));
    // Arrow heads at both upper ends.
    lines.moveTo(at(box, 0.14, 0.36));
    lines.lineTo(at(box, 0.20, 0.20));
    lines.lineTo(at(box, 0.36, 0.20));
    lines.moveTo(at(box, 0.64, 0.20));
    lines.lineTo(at(box, 0.80, 0.20));
    lines.lineTo(at(box, 0.86, 0.36));
    return stroked(lines, w * 0.10);
}

QPainterPath waves(const QRectF& box) {
    const double w = box.width();
    QPainterPath lines;
    const QPointF centre = at(box, 0.5, 0.82);
    for (double r : {0.62, 0.42, 0.22}) {
        const QRectF arc(centre.x() - r * w, centre.y() - r * w, 2 * r * w, 2 * r * w);
        // Qt counts angles anticlockwise from three o'clock, so 45 degrees plus a sweep of 90
        // gives a quarter circle centred on the top. Moving to the arc's start first keeps arcTo()
        // from joining it to the previous arc with a straight line.
        lines.arcMoveTo(arc, 45);
        lines.arcTo(arc, 45, 90);
    }
    QPainterPath dot;
    dot.addEllipse(centre, w * 0.07, w * 0.07);
    return stroked(lines, w * 0.09).united(dot);
}

QPainterPath wifiSlash(const QRectF& box) {
    const double w = box.width();
    QPainterPath slash;
    slash.moveTo(at(box, 0.12, 0.10));
    slash.lineTo(at(box, 0.88, 0.90));
    // The waves are cut where the slash crosses them, so the slash reads apart.
    QPainterPath gap = stroked(slash, w * 0.24);
    // The cut is 0.24 of the width and the slash 0.09, which leaves a clear strip of 0.075 on
    // either side. The slash is united last, since the cut would otherwise remove it too.
    return waves(box).subtracted(gap).united(stroked(slash, w * 0.09));
}

QPainterPath network(const QRectF& box) {
    const double w = box.width();
    QPainterPath lines;
    const QRectF globe = box.adjusted(w * 0.08, w * 0.08, -w * 0.08, -w * 0.08);
    lines.addEllipse(globe);
    // The second ellipse keeps the full height but only 44% of the globe's width, and so reads as
    // a pair of meridians.
    lines.addEllipse(globe.adjusted(globe.width() * 0.28, 0, -globe.width() * 0.28, 0));
    lines.moveTo(globe.left(), globe.center().y());
    lines.lineTo(globe.right(), globe.center().y());
    return stroked(lines, w * 0.08);
}

}  // namespace

QPainterPath path(std::string_view name, const QRectF& box) {
    if (name == "pause.circle") return pauseCircle(box);
    if (name == "pin") return pin(box);
    if (name == "circle") return circle(box);
    if (name == "arrow.triangle.branch") return branch(box);
    if (name == "wifi.slash") return wifiSlash(box);
    if (name == "network") return network(box);
    // Names not drawn here go on to the queue's symbols; the summary's "exclamationmark.triangle"
    // and "checkmark.circle" take this way.
    return QueueSymbols::path(name, box);
}

}  // namespace NetGuardSymbols
