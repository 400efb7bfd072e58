/*
 * Turns a symbol name into a filled outline and paints it in a small fixed-size widget. A name is
 * first looked up among the drawings here, which live in a unit square with y pointing down and
 * are then stretched to the target box; a name not found here is passed on to the popover's
 * symbols. CardSymbol keeps the name and the optional colour, and builds path and colour anew at
 * each paint.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardSymbols.hpp"

#include "TavrinDesign/Foreground.hpp"
#include "Tavrin_Kelvane/System/PopoverSymbols.hpp"

#include <QPainter>
#include <QTransform>

namespace Cards {

namespace {

// Each drawing is made in a unit square and scaled into the box.
QPainterPath arrow(bool down) {
    QPainterPath p;
    p.addRect(QRectF(0.42, 0.12, 0.16, 0.6));
    QPolygonF head{{0.18, 0.5}, {0.82, 0.5}, {0.5, 0.9}};
    p.addPolygon(head);
    p.closeSubpath();
    // Shaft and head overlap from y 0.5 to 0.72; the default odd-even rule would leave a hole
    // there.
    p.setFillRule(Qt::WindingFill);
    // The up arrow is the same path with y replaced by 1 - y, so the tip moves from 0.9 to 0.1.
    return down ? p : QTransform(1, 0, 0, -1, 0, 1).map(p);
}

QPainterPath battery(double level) {
    QPainterPath outer;
    outer.addRoundedRect(QRectF(0.02, 0.28, 0.86, 0.44), 0.1, 0.1);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(0.09, 0.35, 0.72, 0.30), 0.05, 0.05);
    // Subtracting the inner box leaves a shell 0.07 thick all round.
    QPainterPath p = outer.subtracted(inner);
    p.addRect(QRectF(0.9, 0.42, 0.07, 0.16));
    // A full charge is 0.64 wide and keeps a gap of 0.04 to the shell; 0.25 gives a width of 0.16.
    // `level` must stay within 0 to 1, or the bar runs through the shell.
    if (level > 0) p.addRect(QRectF(0.13, 0.39, 0.64 * level, 0.22));
    return p;
}

QPainterPath earbuds() {
    QPainterPath p;
    p.addEllipse(QRectF(0.08, 0.12, 0.34, 0.36));
    p.addRoundedRect(QRectF(0.24, 0.36, 0.12, 0.5), 0.06, 0.06);
    p.addEllipse(QRectF(0.58, 0.12, 0.34, 0.36));
    p.addRoundedRect(QRectF(0.64, 0.36, 0.12, 0.5), 0.06, 0.06);
    // Each bud overlaps its stem, so the winding rule is needed here as well.
    p.setFillRule(Qt::WindingFill);
    return p;
}

QPainterPath keyboard() {
    QPainterPath p;
    p.addRoundedRect(QRectF(0.02, 0.25, 0.96, 0.5), 0.08, 0.08);
    QPainterPath keys;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 6; ++col) keys.addRect(QRectF(0.1 + col * 0.14, 0.33 + row * 0.13, 0.08, 0.08));
    keys.addRect(QRectF(0.24, 0.6, 0.52, 0.07));
    return p.subtracted(keys);
}

QPainterPath mouse() {
    QPainterPath p;
    p.addRoundedRect(QRectF(0.28, 0.08, 0.44, 0.84), 0.22, 0.22);
    QPainterPath line;
    line.addRect(QRectF(0.48, 0.14, 0.04, 0.22));
    return p.subtracted(line);
}

QPainterPath trackpad() {
    QPainterPath outer;
    outer.addRoundedRect(QRectF(0.06, 0.16, 0.88, 0.68), 0.1, 0.1);
    QPainterPath inner;
    inner.addRoundedRect(QRectF(0.14, 0.24, 0.72, 0.52), 0.06, 0.06);
    QPainterPath p = outer.subtracted(inner);
    p.addEllipse(QRectF(0.44, 0.42, 0.16, 0.16));
    return p;
}

QPainterPath radiowaves() {
    QPainterPath p;
    p.addEllipse(QRectF(0.4, 0.4, 0.2, 0.2));
    for (double r : {0.28, 0.44}) {
        QPainterPath ring;
        ring.addEllipse(QPointF(0.5, 0.5), r, r);
        QPainterPath hole;
        hole.addEllipse(QPointF(0.5, 0.5), r - 0.07, r - 0.07);
        QPainterPath sides;  // keep the left and right arcs only
        sides.addRect(QRectF(0, 0, 0.36, 1));
        sides.addRect(QRectF(0.64, 0, 0.36, 1));
        // Cutting the ring to the two side strips drops its middle, x from 0.36 to 0.64, and
        // leaves an arc on either side of the dot.
        p.addPath(ring.subtracted(hole).intersected(sides));
    }
    return p;
}

std::optional<QPainterPath> unitPath(std::string_view name) {
    if (name == "arrow.down") return arrow(true);
    if (name == "arrow.up") return arrow(false);
    if (name == "battery.0percent") return battery(0);
    if (name == "battery.25percent") return battery(0.25);
    if (name == "battery.75percent") return battery(0.75);
    if (name == "battery.100percent") return battery(1);
    if (name == "airpodspro") return earbuds();
    if (name == "keyboard") return keyboard();
    if (name == "magicmouse") return mouse();
    if (name == "rectangle.and.hand.point.up.left") return trackpad();
    if (name == "dot.radiowaves.left.and.right") return radiowaves();
    return std::nullopt;
}

}  // namespace

QPainterPath cardSymbolPath(std::string_view name, const QRectF& box) {
    if (std::optional<QPainterPath> unit = unitPath(name)) {
        // Qt applies the last added step first, so a point is scaled and then moved: (0.5, 0.5) in
        // a 16 by 16 box at (10, 20) lands on (18, 28).
        QTransform place;
        place.translate(box.x(), box.y());
        place.scale(box.width(), box.height());
        return place.map(*unit);
    }
    return PopoverSymbols::path(name, box);
}

CardSymbol::CardSymbol(int side, QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }

void CardSymbol::set(std::string_view name, std::optional<CardColor> color) {
    if (name == name_ && color == color_) return;
    name_ = std::string(name);
    color_ = color;
    update();
}

void CardSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is resolved while painting, so a changed palette shows at the next paint without
    // a call to set().
    const QColor color = color_ ? resolve(*color_, palette()) : TavrinDesign::secondaryForeground(palette());
    painter.fillPath(cardSymbolPath(name_, QRectF(rect())), color);
}

}  // namespace Cards
