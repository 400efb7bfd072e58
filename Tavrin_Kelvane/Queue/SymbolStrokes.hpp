#pragma once
// What the application's own symbol drawings share: they are given in a unit box and made
// at `grid` times that size (the boolean operations flatten curves, and keep them round
// only at that size), with round strokes of `stroke` units.

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <initializer_list>

namespace SymbolStrokes {

inline constexpr double grid = 100.0;
inline constexpr double stroke = 0.09;

// The outline of `mark` stroked `width` units wide with round caps and joins.
inline QPainterPath strokeOf(const QPainterPath& mark, double width = stroke) {
    QPainterPathStroker stroker;
    stroker.setWidth(width * grid);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(mark);
}

// A drawing made at grid size, scaled into `box`.
inline QPainterPath placed(const QPainterPath& drawing, const QRectF& box) {
    QTransform place;
    place.translate(box.left(), box.top());
    place.scale(box.width() / grid, box.height() / grid);
    return place.map(drawing);
}

// An open path through unit-box points, at grid size.
inline QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first) path.moveTo(p * grid);
        else path.lineTo(p * grid);
        first = false;
    }
    return path;
}

}  // namespace SymbolStrokes
