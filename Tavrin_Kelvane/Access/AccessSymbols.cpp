#include "Tavrin_Kelvane/Access/AccessSymbols.hpp"

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardSymbols.hpp"
#include "Tavrin_Kelvane/Queue/QueueSymbols.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/Queue/SymbolStrokes.hpp"

#include <QPainter>

namespace AccessSymbols {

namespace {

using SymbolStrokes::grid;
using SymbolStrokes::polyline;
using SymbolStrokes::stroke;
using SymbolStrokes::strokeOf;

QRectF rect(double x, double y, double w, double h) { return QRectF(x * grid, y * grid, w * grid, h * grid); }

QPainterPath tablet() {
    QPainterPath body;
    body.addRoundedRect(rect(0.16, 0.08, 0.68, 0.84), 0.08 * grid, 0.08 * grid);
    QPainterPath path = strokeOf(body);
    path.addEllipse(QPointF(0.5, 0.83) * grid, 0.035 * grid, 0.035 * grid);
    return path;
}

QPainterPath laptop() {
    QPainterPath screen;
    screen.addRoundedRect(rect(0.16, 0.2, 0.68, 0.46), 0.05 * grid, 0.05 * grid);
    return strokeOf(screen).united(strokeOf(polyline({{0.04, 0.8}, {0.96, 0.8}})));
}

QPainterPath bellFill() {
    QPainterPath body;
    body.moveTo(QPointF(0.5, 0.1) * grid);
    body.cubicTo(QPointF(0.8, 0.1) * grid, QPointF(0.8, 0.4) * grid, QPointF(0.8, 0.6) * grid);
    body.lineTo(QPointF(0.92, 0.76) * grid);
    body.lineTo(QPointF(0.08, 0.76) * grid);
    body.lineTo(QPointF(0.2, 0.6) * grid);
    body.cubicTo(QPointF(0.2, 0.4) * grid, QPointF(0.2, 0.1) * grid, QPointF(0.5, 0.1) * grid);
    body.closeSubpath();
    body.addEllipse(QPointF(0.5, 0.86) * grid, 0.1 * grid, 0.1 * grid);
    return body.united(strokeOf(polyline({{0.5, 0.04}, {0.5, 0.1}}), stroke));
}

struct Drawing {
    std::string_view name;
    QPainterPath (*draw)();
};

const Drawing drawings[] = {{"ipad", tablet}, {"laptopcomputer", laptop}, {"bell.fill", bellFill}};

}  // namespace

QPainterPath path(std::string_view name, const QRectF& box) {
    for (const Drawing& drawing : drawings)
        if (drawing.name == name) return SymbolStrokes::placed(drawing.draw(), box);
    if (name == "dot.radiowaves.left.and.right") return Cards::cardSymbolPath(name, box);
    return QueueSymbols::path(name, box);
}

QLabel* symbolView(std::string_view name, Tint tint, int side, QWidget* parent) {
    auto* label = new QLabel(parent);
    const qreal ratio = label->devicePixelRatioF();
    QPixmap picture(QSize(side, side) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path(name, QRectF(0, 0, side, side)), QueueWidgets::color(tint, label->palette()));
    painter.end();
    label->setPixmap(picture);
    label->setFixedSize(side, side);
    label->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    return label;
}

}  // namespace AccessSymbols
