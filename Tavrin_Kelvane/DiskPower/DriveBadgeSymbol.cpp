#include "Tavrin_Kelvane/DiskPower/DriveBadgeSymbol.hpp"

#include <QTransform>

namespace {

// Drawn in a box 100 units square, then scaled into the real one.
QPainterPath unitDrawing() {
    QPainterPath drive;
    drive.addRoundedRect(QRectF(4, 40, 76, 46), 12, 12);
    QPainterPath light;
    light.addEllipse(QPointF(64, 63), 6, 6);
    QPainterPath slot;
    slot.addRoundedRect(QRectF(16, 60, 30, 6), 3, 3);
    QPainterPath badge;
    badge.addEllipse(QPointF(74, 30), 26, 26);
    QPainterPath margin;  // a gap between the badge and the drive
    margin.addEllipse(QPointF(74, 30), 32, 32);
    QPainterPath mark;
    mark.addRoundedRect(QRectF(70, 12, 8, 24), 4, 4);
    mark.addEllipse(QPointF(74, 44), 4.5, 4.5);
    return drive.subtracted(light).subtracted(slot).subtracted(margin).united(badge.subtracted(mark));
}

}  // namespace

QPainterPath driveBadgePath(const QRectF& box) {
    static const QPainterPath drawing = unitDrawing();
    QTransform place;
    place.translate(box.left(), box.top());
    place.scale(box.width() / 100, box.height() / 100);
    return place.map(drawing);
}
