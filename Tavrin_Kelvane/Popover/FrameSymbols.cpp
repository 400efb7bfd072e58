/*
 * Turns symbol names into painter paths and shows them as icons or in a widget. A name is looked
 * up first as one shared design symbol, then in the drawings table, and otherwise passed on to
 * MonitorSymbols. The outlines drawn here are given in a unit square, scaled to the common grid
 * and then placed into the box asked for. Both icon and SymbolView fill the path with a tint and
 * mirror names that begin with "chevron." in right-to-left layouts.
 */
#include "Tavrin_Kelvane/Popover/FrameSymbols.hpp"

#include "TavrinDesign/Symbols.hpp"
#include "Tavrin_Kelvane/MonitorWindow/MonitorSymbols.hpp"
#include "Tavrin_Kelvane/Queue/QueueWidgets.hpp"
#include "Tavrin_Kelvane/Queue/SymbolStrokes.hpp"

#include <QPainter>
#include <QPixmap>
#include <QTransform>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace FrameSymbols {
namespace {

using SymbolStrokes::grid;
using SymbolStrokes::polyline;
using SymbolStrokes::stroke;
using SymbolStrokes::strokeOf;

// Scales a path from the unit square to the grid. Shapes must be on the same scale before they are
// joined or cut from one another.
QPainterPath up(const QPainterPath& unit) { return QTransform::fromScale(grid, grid).map(unit); }

// A cog of eight teeth around a hole.
QPainterPath gear() {
    QPainterPath rim;
    constexpr int teeth = 8;
    constexpr double outer = 0.46, inner = 0.36;
    for (int i = 0; i < teeth * 4; ++i) {
        // Each tooth takes four points, 11.25 degrees apart: two on the outer radius and two on
        // the inner. The half step centres a tooth on its angle: points 0 and 1 lie at -5.625 and
        // +5.625 degrees, so the first tooth points straight right.
        const double angle = (i - 0.5) * std::numbers::pi / (teeth * 2);
        const double r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        const QPointF p(0.5 + r * std::cos(angle), 0.5 + r * std::sin(angle));
        if (i == 0) rim.moveTo(p);
        else rim.lineTo(p);
    }
    rim.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(0.5, 0.5), 0.15, 0.15);
    // The hole is cut out of the rim, so it stays open whatever fill rule the path is painted
    // with.
    return up(rim).subtracted(up(hole));
}

QPainterPath chevronBackward() { return strokeOf(polyline({{0.64, 0.16}, {0.34, 0.5}, {0.64, 0.84}}), stroke * 1.2); }

// A rounded frame with three bulleted lines.
QPainterPath listRectangle() {
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0.06, 0.16, 0.88, 0.68), 0.1, 0.1);
    QPainterPath path = strokeOf(up(frame), 0.07);
    for (const double y : {0.34, 0.5, 0.66}) {
        path.addEllipse(QPointF(0.24, y) * grid, 0.045 * grid, 0.045 * grid);
        path.addPath(strokeOf(polyline({{0.36, y}, {0.78, y}}), 0.07));
    }
    return path;
}

// A flat drive seen from the front with its light.
QPainterPath drive() {
    QPainterPath body;
    body.addRoundedRect(QRectF(0.06, 0.3, 0.88, 0.4), 0.1, 0.1);
    QPainterPath path = strokeOf(up(body), 0.07);
    path.addEllipse(QPointF(0.76, 0.5) * grid, 0.05 * grid, 0.05 * grid);
    path.addPath(strokeOf(polyline({{0.2, 0.5}, {0.5, 0.5}}), 0.07));
    return path;
}

// The drive with a cross in a disc at its lower right.
QPainterPath driveAway() {
    QPainterPath badge;
    badge.addEllipse(QPointF(0.74, 0.72), 0.22, 0.22);
    // The drive loses a disc of radius 0.22 and the badge drawn there has 0.17, which leaves a
    // clear ring of 0.05 between them.
    const QPainterPath path = drive().subtracted(up(badge));
    QPainterPath disc;
    disc.addEllipse(QPointF(0.74, 0.72), 0.17, 0.17);
    const QPainterPath cross = strokeOf(polyline({{0.67, 0.65}, {0.81, 0.79}}), 0.06)
                                   .united(strokeOf(polyline({{0.81, 0.65}, {0.67, 0.79}}), 0.06));
    // The cross is cut out of the disc and so appears as a gap in it. The whole symbol can then be
    // filled in a single colour.
    return path.united(up(disc).subtracted(cross));
}

struct Drawing {
    std::string_view name;
    QPainterPath (*draw)();
};

// Each name leads to a function and not to a finished path, so a shape is built only when it is
// asked for.
const Drawing drawings[] = {
    {"gearshape", gear},
    {"chevron.backward", chevronBackward},
    {"list.bullet.rectangle", listRectangle},
    {"externaldrive", drive},
    {"externaldrive.badge.xmark", driveAway},
};

}  // namespace

QPainterPath path(std::string_view name, const QRectF& box) {
    if (name == "exclamationmark.triangle.fill") {
        return TavrinDesign::symbolPath(TavrinDesign::Symbol::exclamationmarkTriangleFill, box);
    }
    // This table comes before MonitorSymbols, so a name found in both is drawn from here.
    for (const Drawing& drawing : drawings)
        if (drawing.name == name) return SymbolStrokes::placed(drawing.draw(), box);
    return MonitorSymbols::path(name, box);
}

QIcon icon(std::string_view name, Tint tint, int side, const QWidget& widget) {
    const qreal ratio = widget.devicePixelRatioF();
    // The pixmap is sized in device pixels and then told its ratio. At a side of 16 and a ratio of
    // 2 it holds 32 by 32 pixels, while the painter still works in coordinates from 0 to 16.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so it is cleared before the symbol is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (widget.layoutDirection() == Qt::RightToLeft && name.starts_with("chevron.")) {
        // Together the two steps send x to side - x: at a side of 16, a point at 4 lands at 12.
        // The shift is needed because the flip alone would move the drawing left of the pixmap.
        painter.translate(side, 0);
        painter.scale(-1, 1);
    }
    painter.fillPath(path(name, QRectF(0, 0, side, side)), QueueWidgets::color(tint, widget.palette()));
    painter.end();
    return QIcon(pixmap);
}

SymbolView::SymbolView(std::string_view name, Tint tint, int side, QWidget* parent)
    : QWidget(parent), name_(name), tint_(tint), side_(side) {
    setFixedSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent*) {
    // The value handed to picture_ is made from the name and the tint, which choose the shape and
    // its colour.
    std::size_t content = std::hash<std::string_view>{}(name_);
    TavrinDesign::mixContent(content, static_cast<std::size_t>(tint_));
    picture_.paint(*this, content, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        // The symbol is centred, so a widget larger than its side keeps it in the middle: a side
        // of 16 in a width of 20 starts at 2.
        const QRectF box((width() - side_) / 2.0, (height() - side_) / 2.0, side_, side_);
        // Chevrons point the way the text reads: mirrored right to left.
        if (layoutDirection() == Qt::RightToLeft && name_.starts_with("chevron.")) {
            // The mirroring uses the widget's full width and not the side, which keeps the centred
            // box in its place.
            painter.translate(width(), 0);
            painter.scale(-1, 1);
        }
        painter.fillPath(path(name_, box), QueueWidgets::color(tint_, palette()));
    });
}

}  // namespace FrameSymbols
