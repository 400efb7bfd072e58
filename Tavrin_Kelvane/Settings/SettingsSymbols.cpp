#include "Tavrin_Kelvane/Settings/SettingsSymbols.hpp"

#include "Tavrin_Kelvane/Popover/FrameSymbols.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/Queue/SymbolStrokes.hpp"
#include "Tavrin_Kelvane/Terminals/TerminalSymbols.hpp"
#include "TavrinDesign/Symbols.hpp"

#include <QPainter>
#include <QPixmap>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace SettingsSymbols {
namespace {

using SymbolStrokes::grid;
using SymbolStrokes::polyline;
using SymbolStrokes::strokeOf;

QPainterPath up(const QPainterPath& unit) { return QTransform::fromScale(grid, grid).map(unit); }

// A wide rounded frame with a filled band along its top.
QPainterPath menuBarRectangle() {
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.06, 0.18, 0.88, 0.64), 0.1, 0.1);
    QPainterPath path = strokeOf(up(frame), 0.07);
    QPainterPath band;
    band.addRect(QRectF(0.06, 0.18, 0.88, 0.16));
    return path.united(up(band).intersected(up(frame)));
}

// A bell with a clapper and a round badge at its upper right.
QPainterPath bellBadge() {
    QPainterPath bell;
    bell.moveTo(0.14, 0.74);
    bell.lineTo(0.22, 0.62);
    bell.lineTo(0.22, 0.42);
    bell.cubicTo(0.22, 0.24, 0.32, 0.16, 0.44, 0.16);
    bell.cubicTo(0.56, 0.16, 0.66, 0.24, 0.66, 0.42);
    bell.lineTo(0.66, 0.62);
    bell.lineTo(0.74, 0.74);
    bell.closeSubpath();
    QPainterPath clapper;
    clapper.addEllipse(QPointF(0.44, 0.82), 0.08, 0.08);
    QPainterPath ring;
    ring.addEllipse(QPointF(0.76, 0.22), 0.18, 0.18);
    QPainterPath badge;
    badge.addEllipse(QPointF(0.76, 0.22), 0.12, 0.12);
    return up(bell).united(up(clapper)).subtracted(up(ring)).united(up(badge));
}

// A four-pointed star at `centre` reaching `r` along its axes.
QPainterPath star(QPointF centre, double r) {
    QPainterPath s;
    const double w = r * 0.28;
    s.moveTo(centre + QPointF(0, -r));
    s.quadTo(centre + QPointF(w, -w), centre + QPointF(r, 0));
    s.quadTo(centre + QPointF(w, w), centre + QPointF(0, r));
    s.quadTo(centre + QPointF(-w, w), centre + QPointF(-r, 0));
    s.quadTo(centre + QPointF(-w, -w), centre + QPointF(0, -r));
    s.closeSubpath();
    return s;
}

// One large star and two small ones.
QPainterPath sparkles() {
    return up(star({0.4, 0.58}, 0.34)).united(up(star({0.76, 0.22}, 0.16))).united(up(star({0.8, 0.78}, 0.11)));
}

// A filled disc with a tick cut out of it.
QPainterPath checkmarkCircleFill() {
    QPainterPath disc;
    disc.addEllipse(QPointF(0.5, 0.5), 0.44, 0.44);
    return up(disc).subtracted(strokeOf(polyline({{0.3, 0.52}, {0.44, 0.66}, {0.7, 0.36}}), 0.09));
}

// A circle drawn in eight dashes. The round caps reach past each arc's ends, so the
// arcs leave more than half the turn open: the gaps stay clear down to 16 px.
QPainterPath circleDashed() {
    QPainterPath dashes;
    constexpr int count = 8;
    constexpr double step = 360.0 / count;
    constexpr double sweep = step * 0.45;
    const QRectF ring(0.08, 0.08, 0.84, 0.84);
    for (int i = 0; i < count; ++i) {
        QPainterPath arc;
        const double from = step * i + (step - sweep) / 2;
        arc.arcMoveTo(ring, from);
        arc.arcTo(ring, from, sweep);
        dashes.addPath(strokeOf(up(arc), 0.08));
    }
    return dashes;
}

// A ring with a handle towards the lower right.
QPainterPath magnifyingGlass() {
    QPainterPath lens;
    lens.addEllipse(QPointF(0.42, 0.42), 0.28, 0.28);
    return strokeOf(up(lens), 0.09).united(strokeOf(polyline({{0.62, 0.62}, {0.86, 0.86}}), 0.12));
}

// An eye (an almond with a pupil) struck through from top right to bottom left.
QPainterPath eyeSlash() {
    QPainterPath almond;
    almond.moveTo(0.06, 0.5);
    almond.quadTo(0.5, 0.06, 0.94, 0.5);
    almond.quadTo(0.5, 0.94, 0.06, 0.5);
    almond.closeSubpath();
    QPainterPath pupil;
    pupil.addEllipse(QPointF(0.5, 0.5), 0.13, 0.13);
    const QPainterPath slash = strokeOf(polyline({{0.84, 0.14}, {0.16, 0.86}}), 0.08);
    const QPainterPath gap = strokeOf(polyline({{0.84, 0.14}, {0.16, 0.86}}), 0.2);
    return strokeOf(up(almond), 0.07).united(up(pupil)).subtracted(gap).united(slash);
}

// A filled disc with a downward arrow cut out of it.
QPainterPath arrowDownCircleFill() {
    QPainterPath disc;
    disc.addEllipse(QPointF(0.5, 0.5), 0.44, 0.44);
    const QPainterPath arrow = strokeOf(polyline({{0.5, 0.26}, {0.5, 0.72}}), 0.09)
                                   .united(strokeOf(polyline({{0.32, 0.54}, {0.5, 0.72}, {0.68, 0.54}}), 0.09));
    return up(disc).subtracted(arrow);
}

// A puzzle piece: a square with a round knob on its top and on its right side.
QPainterPath puzzlePiece() {
    QPainterPath piece;
    piece.addRect(QRectF(0.14, 0.26, 0.6, 0.6));
    QPainterPath knobs;
    knobs.addEllipse(QPointF(0.44, 0.22), 0.11, 0.11);
    knobs.addEllipse(QPointF(0.78, 0.56), 0.11, 0.11);
    return strokeOf(up(piece.united(knobs)), 0.07);
}

// Chevrons pointing up and down, the width of the box.
QPainterPath chevronUp() { return strokeOf(polyline({{0.16, 0.66}, {0.5, 0.34}, {0.84, 0.66}}), 0.11); }
QPainterPath chevronDown() { return strokeOf(polyline({{0.16, 0.34}, {0.5, 0.66}, {0.84, 0.34}}), 0.11); }

struct Drawing {
    std::string_view name;
    QPainterPath (*draw)();
};

const Drawing drawings[] = {
    {"menubar.rectangle", menuBarRectangle},   {"bell.badge", bellBadge},
    {"sparkles", sparkles},                    {"checkmark.circle.fill", checkmarkCircleFill},
    {"circle.dashed", circleDashed},           {"magnifyingglass", magnifyingGlass},
    {"eye.slash", eyeSlash},                   {"arrow.down.circle.fill", arrowDownCircleFill},
    {"puzzlepiece.extension", puzzlePiece},
    {"chevron.up", chevronUp},                 {"chevron.down", chevronDown},
};

// Names the design system draws.
const std::pair<std::string_view, TavrinDesign::Symbol> designDrawings[] = {
    {"circle", TavrinDesign::Symbol::circle},
    {"exclamationmark.circle.fill", TavrinDesign::Symbol::exclamationmarkCircleFill},
    {"xmark.circle.fill", TavrinDesign::Symbol::xmarkCircleFill},
};

}  // namespace

QPainterPath path(std::string_view name, const QRectF& box) {
    for (const Drawing& drawing : drawings)
        if (drawing.name == name) return SymbolStrokes::placed(drawing.draw(), box);
    for (const auto& [designName, symbol] : designDrawings)
        if (designName == name) return TavrinDesign::symbolPath(symbol, box);
    if (QPainterPath terminal = TerminalSymbols::path(name, box); !terminal.isEmpty()) return terminal;
    return FrameSymbols::path(name, box);
}

QIcon icon(std::string_view name, const QColor& color, int side, const QWidget& widget) {
    const qreal ratio = widget.devicePixelRatioF();
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path(name, QRectF(0, 0, side, side)), color);
    painter.end();
    return QIcon(pixmap);
}

SymbolView::SymbolView(std::string_view name, Tint tint, int side, QWidget* parent)
    : QWidget(parent), name_(name), tint_(tint), side_(side) {
    setFixedSize(side, side);
}

void SymbolView::setSymbol(std::string_view name, Tint tint) {
    name_ = name;
    tint_ = tint;
    update();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box((width() - side_) / 2.0, (height() - side_) / 2.0, side_, side_);
    painter.fillPath(path(name_, box), accent_ ? palette().color(QPalette::Highlight) : QueueWidgets::color(tint_, palette()));
}

}  // namespace SettingsSymbols
