/*
 * Builds symbols as single painter paths from fractions of the given box, so they scale with it. A
 * mark starts as bare lines, stroked turns these into an outline as wide as the pen, and
 * subtracting that outline from the filled shape leaves a hole. symbolPath picks the builder. Pen
 * widths are taken from the box's width alone, which is why the box should be square.
 */
#include "TavrinDesign/Symbols.hpp"

#include <QPainterPathStroker>
#include <QPolygonF>

#include <cmath>
#include <numbers>

namespace TavrinDesign {

namespace {

// A mark drawn with a pen of `width`, as an outline to cut out of a shape.
QPainterPath stroked(const QPainterPath& mark, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(mark);
}

// Maps fractions to a point in the box, with (0, 0) at the top left and y growing downwards.
QPointF at(const QRectF& box, double x, double y) {
    return {box.left() + x * box.width(), box.top() + y * box.height()};
}

QPainterPath circle(const QRectF& box) {
    QPainterPath path;
    path.addEllipse(box);
    return path;
}

// A ring whose outer edge is the box's circle.
QPainterPath ring(const QRectF& box) {
    // The ring grows inwards: a box 100 wide gets a band of 9 and a hole 82 across.
    const double width = box.width() * 0.09;
    return circle(box).subtracted(circle(box.adjusted(width, width, -width, -width)));
}

// The exclamation mark's bar and dot, with their centre line at x = 0.5.
QPainterPath exclamationMark(const QRectF& box, double top, double bottom, double dot) {
    QPainterPath bar;
    bar.moveTo(at(box, 0.5, top));
    bar.lineTo(at(box, 0.5, bottom));
    QPainterPath point;
    point.addEllipse(at(box, 0.5, dot), box.width() * 0.055, box.width() * 0.055);
    return stroked(bar, box.width() * 0.1).united(point);
}

// The cross of the x-mark symbols.
QPainterPath cross(const QRectF& box) {
    QPainterPath mark;
    mark.moveTo(at(box, 0.34, 0.34));
    mark.lineTo(at(box, 0.66, 0.66));
    // Starts a separate line; without this move the two arms would be joined by a stroke along the
    // bottom.
    mark.moveTo(at(box, 0.66, 0.34));
    mark.lineTo(at(box, 0.34, 0.66));
    return stroked(mark, box.width() * 0.11);
}

QPainterPath checkmarkCircle(const QRectF& box) {
    QPainterPath mark;
    mark.moveTo(at(box, 0.29, 0.52));
    mark.lineTo(at(box, 0.44, 0.67));
    mark.lineTo(at(box, 0.72, 0.36));
    return circle(box).subtracted(stroked(mark, box.width() * 0.11));
}

QPainterPath exclamationTriangle(const QRectF& box) {
    QPainterPath triangle;
    // The first corner is repeated to close the outline, which addPolygon does not do itself.
    triangle.addPolygon(QPolygonF{at(box, 0.5, 0.06), at(box, 0.98, 0.92), at(box, 0.02, 0.92), at(box, 0.5, 0.06)});
    // Adding the triangle's own stroke rounds the corners and grows the shape by 0.04 of the width
    // on each side.
    triangle = triangle.united(stroked(triangle, box.width() * 0.08));
    return triangle.subtracted(exclamationMark(box, 0.37, 0.62, 0.77));
}

QPainterPath xmarkOctagon(const QRectF& box) {
    QPolygonF octagon;
    const QPointF centre = box.center();
    // Dividing by the cosine turns the distance to a side into the distance to a corner. In a box
    // 100 wide the sides lie 48 from the centre and the corners about 51.96.
    const double radius = box.width() / 2.0 / std::cos(std::numbers::pi / 8.0) * 0.96;
    // Nine points, the last on top of the first, close the outline. Starting at an eighth of pi
    // puts flat sides at the top, bottom, left and right.
    for (int i = 0; i <= 8; ++i) {
        const double angle = std::numbers::pi / 8.0 + i * std::numbers::pi / 4.0;
        octagon << QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
    }
    QPainterPath shape;
    shape.addPolygon(octagon);
    // Trims the corners of large symbols only: at width 100 they reach 51.96 against a circle of
    // radius 51, at width 16 about 8.31 against 9.
    shape = shape.intersected(circle(box.adjusted(-1, -1, 1, 1)));
    return shape.subtracted(cross(box));
}

}  // namespace

QPainterPath symbolPath(Symbol symbol, const QRectF& box) {
    switch (symbol) {
        case Symbol::checkmarkCircleFill: return checkmarkCircle(box);
        case Symbol::exclamationmarkTriangleFill: return exclamationTriangle(box);
        case Symbol::exclamationmarkCircleFill: return circle(box).subtracted(exclamationMark(box, 0.24, 0.54, 0.73));
        case Symbol::xmarkOctagonFill: return xmarkOctagon(box);
        case Symbol::xmarkCircleFill: return circle(box).subtracted(cross(box));
        case Symbol::circleFill: return circle(box);
        case Symbol::circle: return ring(box);
    }
    return {};
}

}  // namespace TavrinDesign
