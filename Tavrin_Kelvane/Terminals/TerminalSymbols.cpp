/*
 * Draws small symbols as painter paths from coordinates in a unit square that are scaled by
 * `grid`. Lines and outlines become filled areas through strokeOf and are joined by united, so a
 * symbol ends up as one path to fill. A table pairs each name with its drawing function; path()
 * looks the name up, draws the symbol afresh and hands it to SymbolStrokes::placed together with
 * the box. No state is kept between calls.
 */
#include "Tavrin_Kelvane/Terminals/TerminalSymbols.hpp"

#include "Tavrin_Kelvane/Queue/SymbolStrokes.hpp"


#include <cmath>
#include <numbers>

namespace TerminalSymbols {
namespace {

using SymbolStrokes::grid;
using SymbolStrokes::polyline;
using SymbolStrokes::strokeOf;

// Rectangle and radius both come in unit coordinates and are scaled here, so a caller must not
// multiply them by `grid` itself.
QPainterPath rounded(const QRectF& unit, double radius) {
    QPainterPath p;
    p.addRoundedRect(QRectF(unit.topLeft() * grid, unit.size() * grid), radius * grid, radius * grid);
    return p;
}

QPainterPath plus() {
    return strokeOf(polyline({{0.5, 0.18}, {0.5, 0.82}})).united(strokeOf(polyline({{0.18, 0.5}, {0.82, 0.5}})));
}

QPainterPath minus() { return strokeOf(polyline({{0.18, 0.5}, {0.82, 0.5}})); }

QPainterPath copies() {
    const QPainterPath back = strokeOf(rounded({0.1, 0.1, 0.58, 0.58}, 0.1), 0.07);
    const QPainterPath frontArea = rounded({0.32, 0.32, 0.58, 0.58}, 0.1);
    QPainterPath front = strokeOf(frontArea, 0.07);
    const QPainterPath cross = strokeOf(polyline({{0.61, 0.47}, {0.61, 0.75}}), 0.07)
                                   .united(strokeOf(polyline({{0.47, 0.61}, {0.75, 0.61}}), 0.07));
    // The back sheet loses the whole front area before the front outline is added; the other way
    // round, the cut would also take the inner half of that outline.
    return back.subtracted(frontArea).united(front).united(cross);
}

QPainterPath starArea() {
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Even steps give the outer points, odd ones the inner corners. Step 0 lies at -90
        // degrees, the top since y grows downwards, and each step turns 36 degrees. The centre
        // sits at 0.53 because the lower points reach less far: the star spans from 0.07 to about
        // 0.90.
        const double r = (i % 2 == 0 ? 0.46 : 0.19) * grid;
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF p(0.5 * grid + r * std::cos(a), 0.53 * grid + r * std::sin(a));
        if (i == 0) star.moveTo(p);
        else star.lineTo(p);
    }
    star.closeSubpath();
    return star;
}

QPainterPath star() { return strokeOf(starArea(), 0.07); }
// The outline is added to the area so that the filled star has the same outer edge as the hollow
// one.
QPainterPath starFill() { return starArea().united(strokeOf(starArea(), 0.07)); }

QPainterPath terminal() {
    return strokeOf(rounded({0.06, 0.16, 0.88, 0.68}, 0.1), 0.07)
        .united(strokeOf(polyline({{0.24, 0.38}, {0.38, 0.5}, {0.24, 0.62}}), 0.07))
        .united(strokeOf(polyline({{0.46, 0.64}, {0.64, 0.64}}), 0.07));
}

QPainterPath windows() {
    const QPainterPath frontArea = rounded({0.06, 0.3, 0.66, 0.56}, 0.08);
    return strokeOf(rounded({0.28, 0.12, 0.66, 0.56}, 0.08), 0.07)
        .subtracted(frontArea)
        .united(strokeOf(frontArea, 0.07))
        .united(strokeOf(polyline({{0.06, 0.44}, {0.72, 0.44}}), 0.07));
}

QPainterPath minusCircle() {
    QPainterPath disc;
    disc.addEllipse(QPointF(0.5, 0.5) * grid, 0.42 * grid, 0.42 * grid);
    return strokeOf(disc, 0.07).united(strokeOf(polyline({{0.3, 0.5}, {0.7, 0.5}}), 0.08));
}

// A circle turning clockwise, open at its upper right, the arrowhead at the top pointing on.
QPainterPath arrowClockwise() {
    const QRectF box(QPointF(0.16, 0.2) * grid, QSizeF(0.68, 0.68) * grid);
    QPainterPath arc;
    arc.arcMoveTo(box, 30);
    arc.arcTo(box, 30, -300);  // clockwise, ending at the top
    // Back to unit coordinates, as the arrowhead's points below are scaled by `grid` again.
    const QPointF top = arc.currentPosition() / grid;
    QPainterPath head;
    head.moveTo(QPointF(top.x() + 0.16, top.y()) * grid);
    head.lineTo(QPointF(top.x() - 0.04, top.y() - 0.16) * grid);
    head.lineTo(QPointF(top.x() - 0.04, top.y() + 0.16) * grid);
    head.closeSubpath();
    return strokeOf(arc, 0.08).united(head);
}

struct Drawing {
    std::string_view name;
    QPainterPath (*draw)();
};

const Drawing drawings[] = {
    {"plus", plus},         {"minus", minus},       {"plus.square.on.square", copies},
    {"star", star},         {"star.fill", starFill}, {"terminal", terminal},
    {"macwindow.on.rectangle", windows},            {"minus.circle", minusCircle},
    {"arrow.clockwise", arrowClockwise},
};

}  // namespace

QPainterPath path(std::string_view name, const QRectF& box) {
    for (const Drawing& d : drawings)
        if (d.name == name) return SymbolStrokes::placed(d.draw(), box);
    return {};
}

}  // namespace TerminalSymbols
