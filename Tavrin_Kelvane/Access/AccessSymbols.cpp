/*
 * Turns a symbol's name into an outline, a pixmap or a ready label. symbolView() calls picture(),
 * which fills what path() returns; path() looks in the table of drawings here first and then
 * passes the name on to the cards' or the queue's symbols. The drawings use fractions of a square,
 * scaled by grid, and are fitted to the wanted box only at the end by SymbolStrokes::placed().
 */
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
    // Added after the body is stroked, so it becomes a filled dot and not a ring.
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
    // The circle's top, 0.86 - 0.1 = 0.76, just touches the lower edge of the body. The body is
    // not stroked, which is what makes this bell a filled one.
    body.addEllipse(QPointF(0.5, 0.86) * grid, 0.1 * grid, 0.1 * grid);
    return body.united(strokeOf(polyline({{0.5, 0.04}, {0.5, 0.1}}), stroke));
}

// An open hand, palm forward: four fingers over the palm and the thumb to the side.
QPainterPath handRaised() {
    QPainterPath hand;
    hand.addRoundedRect(rect(0.24, 0.46, 0.56, 0.46), 0.2 * grid, 0.2 * grid);
    // The outer fingers start lower, at 0.18 against 0.08. All are 0.5 long and so end at 0.68 or
    // 0.58, well below the palm's top at 0.46; that overlap lets united() join them to it.
    // Comparing doubles with == works here because x holds the very same literals.
    for (const double x : {0.27, 0.41, 0.55, 0.69}) {
        QPainterPath finger;
        finger.addRoundedRect(rect(x, x == 0.27 || x == 0.69 ? 0.18 : 0.08, 0.1, 0.5), 0.05 * grid, 0.05 * grid);
        hand = hand.united(finger);
    }
    QPainterPath thumb = strokeOf(polyline({{0.3, 0.72}, {0.12, 0.52}}), 0.11);
    // The hand is stroked as one united shape, so no lines run between palm and fingers; the thumb
    // is joined on afterwards as a solid bar.
    return strokeOf(hand, 0.07).united(thumb);
}

QPainterPath cloud() {
    QPainterPath puffs;
    puffs.addEllipse(rect(0.1, 0.42, 0.34, 0.34));
    puffs.addEllipse(rect(0.28, 0.22, 0.42, 0.42));
    puffs.addEllipse(rect(0.56, 0.4, 0.34, 0.34));
    puffs.addRect(rect(0.27, 0.59, 0.46, 0.17));
    // Simplified first, so that the stroke does not follow edges where the puffs cross each other.
    return strokeOf(puffs.simplified());
}

QPainterPath folder() {
    return strokeOf(polyline({{0.08, 0.26}, {0.38, 0.26}, {0.46, 0.36}, {0.92, 0.36}, {0.92, 0.82}, {0.08, 0.82},
                              {0.08, 0.26}}));
}

// A screen on a stand.
QPainterPath display() {
    QPainterPath screen;
    screen.addRoundedRect(rect(0.06, 0.14, 0.88, 0.56), 0.06 * grid, 0.06 * grid);
    return strokeOf(screen).united(strokeOf(polyline({{0.5, 0.7}, {0.5, 0.86}}))).united(
        strokeOf(polyline({{0.3, 0.86}, {0.7, 0.86}})));
}

// Holds a function and not a finished path, so a symbol is drawn only when its name is asked for.
struct Drawing {
    std::string_view name;
    QPainterPath (*draw)();
};

const Drawing drawings[] = {{"ipad", tablet},         {"laptopcomputer", laptop}, {"bell.fill", bellFill},
                            {"hand.raised", handRaised}, {"cloud", cloud},          {"folder", folder},
                            {"display", display}};

}  // namespace

QPainterPath path(std::string_view name, const QRectF& box) {
    for (const Drawing& drawing : drawings)
        if (drawing.name == name) return SymbolStrokes::placed(drawing.draw(), box);
    if (name == "dot.radiowaves.left.and.right") return Cards::cardSymbolPath(name, box);
    return QueueSymbols::path(name, box);
}

QPixmap picture(std::string_view name, const QColor& color, int side, qreal ratio, const QTransform& turn) {
    // The pixmap is sized in device pixels, 28 square for side 14 at ratio 2. With the ratio set
    // before the painter starts, everything below is in points.
    QPixmap picture(QSize(side, side) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Turned about the square's centre.
    painter.translate(side / 2.0, side / 2.0);
    // The painter applies the last transform first: a point is moved by minus half the side,
    // turned, then moved back. For side 18 the centre (9, 9) goes to (0, 0), which a rotation
    // leaves alone, and returns to (9, 9).
    painter.setTransform(turn, true);
    painter.translate(-side / 2.0, -side / 2.0);
    painter.fillPath(path(name, QRectF(0, 0, side, side)), color);
    painter.end();
    return picture;
}

QLabel* symbolView(std::string_view name, Tint tint, int side, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(picture(name, QueueWidgets::color(tint, label->palette()), side, label->devicePixelRatioF()));
    label->setFixedSize(side, side);
    // The length is passed along because a string_view need not end in a zero byte.
    label->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    return label;
}

}  // namespace AccessSymbols
