/*
 * Builds each symbol as an outline in fractions of a unit square, with y growing downward, scaled
 * up by `grid`. path() finds the drawing function by name, runs it and has the result placed in
 * the caller's box; other names go on to PopoverSymbols. The result is filled, so open lines go
 * through strokeOf first.
 */
#include "Tavrin_Kelvane/MonitorWindow/MonitorSymbols.hpp"

#include "Tavrin_Kelvane/Queue/SymbolStrokes.hpp"
#include "Tavrin_Kelvane/System/PopoverSymbols.hpp"


namespace MonitorSymbols {

namespace {

using SymbolStrokes::grid;
using SymbolStrokes::polyline;
using SymbolStrokes::strokeOf;

// With zero width and height, its topLeft() is simply the scaled point, which is how bell() uses
// it.
QRectF rect(double x, double y, double w, double h) { return QRectF(x * grid, y * grid, w * grid, h * grid); }

QPainterPath rounded(double x, double y, double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(rect(x, y, w, h), r * grid, r * grid);
    return path;
}

// Three stacked sheets seen from above, the top one filled.
QPainterPath stack() {
    const auto sheet = [](double y) {
        return polyline({{0.5, y}, {0.92, y + 0.18}, {0.5, y + 0.36}, {0.08, y + 0.18}, {0.5, y}});
    };
    // The closed copy fills the top sheet. The lower sheets show only their front edges: a sheet
    // at y 0.32 would have its sides at 0.5 and its front corner at 0.68.
    QPainterPath top = sheet(0.08);
    top.closeSubpath();
    return strokeOf(sheet(0.08)).united(top).united(strokeOf(polyline({{0.08, 0.5}, {0.5, 0.68}, {0.92, 0.5}})))
        .united(strokeOf(polyline({{0.08, 0.68}, {0.5, 0.86}, {0.92, 0.68}})));
}

// Two earbuds with their stems.
QPainterPath earbuds() {
    QPainterPath path;
    for (const double x : {0.3, 0.7}) {
        path.addEllipse(QPointF(x, 0.3) * grid, 0.17 * grid, 0.17 * grid);
        // The stem starts at the bud's centre, so the two overlap; uniting them keeps the default
        // odd-even fill from leaving a hole there.
        path = path.united(rounded(x - 0.06, 0.3, 0.12, 0.58, 0.06));
    }
    return path;
}

QPainterPath pauseFill() { return rounded(0.2, 0.12, 0.2, 0.76, 0.05).united(rounded(0.6, 0.12, 0.2, 0.76, 0.05)); }

QPainterPath bell() {
    QPainterPath body;
    body.moveTo(rect(0.5, 0.1, 0, 0).topLeft());
    // The sides mirror each other about x 0.5 (0.78 and 0.22), and the last curve ends at the
    // starting point, which closes the outline.
    body.cubicTo(rect(0.78, 0.1, 0, 0).topLeft(), rect(0.78, 0.4, 0, 0).topLeft(), rect(0.78, 0.6, 0, 0).topLeft());
    body.lineTo(rect(0.9, 0.74, 0, 0).topLeft());
    body.lineTo(rect(0.1, 0.74, 0, 0).topLeft());
    body.lineTo(rect(0.22, 0.6, 0, 0).topLeft());
    body.cubicTo(rect(0.22, 0.4, 0, 0).topLeft(), rect(0.22, 0.1, 0, 0).topLeft(), rect(0.5, 0.1, 0, 0).topLeft());
    QPainterPath path = strokeOf(body);
    path.addEllipse(QPointF(0.5, 0.86) * grid, 0.09 * grid, 0.09 * grid);
    return path;
}

QPainterPath xmark() {
    return strokeOf(polyline({{0.2, 0.2}, {0.8, 0.8}}), 0.11).united(strokeOf(polyline({{0.8, 0.2}, {0.2, 0.8}}), 0.11));
}

// Three slider tracks with their knobs at different places.
QPainterPath sliders() {
    QPainterPath path;
    const double knobs[] = {0.3, 0.7, 0.45};
    for (int i = 0; i < 3; ++i) {
        const double y = 0.2 + 0.3 * i;
        path = path.united(strokeOf(polyline({{0.08, y}, {0.92, y}}), 0.07));
        QPainterPath knob;
        knob.addEllipse(QPointF(knobs[i], y) * grid, 0.1 * grid, 0.1 * grid);
        path = path.united(knob);
    }
    return path;
}

// A pie with a slice drawn apart.
QPainterPath pie() {
    QPainterPath body;
    body.moveTo(QPointF(0.46, 0.54) * grid);
    // Angles run counterclockwise from three o'clock, so 90 plus 270 leaves the upper right
    // quarter open. The arc's centre, 0.08 + 0.38 = 0.46 across, must match the moveTo point.
    body.arcTo(rect(0.08, 0.16, 0.76, 0.76), 90, 270);
    body.closeSubpath();
    QPainterPath slice;
    slice.moveTo(QPointF(0.56, 0.44) * grid);
    // The same circle moved 0.1 right and up, of which only the missing quarter is drawn.
    slice.arcTo(rect(0.18, 0.06, 0.76, 0.76), 0, 90);
    slice.closeSubpath();
    return strokeOf(body, 0.08).united(slice);
}

struct Drawing {
    std::string_view name;
    QPainterPath (*draw)();
};

const Drawing drawings[] = {
    {"square.stack.3d.up", stack},
    {"airpodspro", earbuds},
    {"pause.fill", pauseFill},
    {"bell", bell},
    {"xmark", xmark},
    {"slider.horizontal.3", sliders},
    {"chart.pie", pie},
};

}  // namespace

QPainterPath path(std::string_view name, const QRectF& box) {
    // This table is searched first, so its drawing wins over one of the same name in
    // PopoverSymbols.
    for (const Drawing& drawing : drawings)
        if (drawing.name == name) return SymbolStrokes::placed(drawing.draw(), box);
    return PopoverSymbols::path(name, box);
}

}  // namespace MonitorSymbols
