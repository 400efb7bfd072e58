/*
 * Draws symbols from coordinates given as shares of a box and returns outlines meant to be filled.
 * A lookup finds the name in a table, wraps the box in a Pen and calls the entry's drawing
 * function, which places its points through that Pen. Lines are turned into filled shapes by a
 * stroker, so the caller needs a brush but no pen. Overlapping pieces are merged with united,
 * which makes them one area instead of leaving the overlap to the path's fill rule.
 */
#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"

#include "TavrinDesign/Symbols.hpp"

#include <QPainterPathStroker>
#include <QPolygonF>

#include <cmath>
#include <numbers>
#include <utility>

namespace BarSymbols {

namespace {

// Line width of every outline, as a share of the box.
constexpr double line = 0.085;

// A unit-box drawing placed into a real box.
class Pen {
public:
    explicit Pen(const QRectF& box) : box_(box) {}

    const QRectF& box() const { return box_; }
    // The shares run from the top left corner with y growing downwards: in a box 20 wide whose
    // left edge is at 10, x = 0.5 lands on 20.
    QPointF at(double x, double y) const { return {box_.left() + x * box_.width(), box_.top() + y * box_.height()}; }
    QRectF rect(double left, double top, double right, double bottom) const {
        return QRectF(at(left, top), at(right, bottom));
    }
    // The outline of a stroke of `share` of the box's width along `mark`.
    QPainterPath stroked(const QPainterPath& mark, double share = line, Qt::PenCapStyle cap = Qt::RoundCap) const {
        QPainterPathStroker stroker;
        // Line widths and radii follow the box's width alone, while positions follow both sides.
        // In a box that is not square the shapes would stretch but their lines and corners would
        // not.
        stroker.setWidth(share * box_.width());
        stroker.setCapStyle(cap);
        stroker.setJoinStyle(Qt::RoundJoin);
        return stroker.createStroke(mark);
    }
    // The rectangle is already in real coordinates, as rect() returns it, while the radius is
    // still a share of the box.
    QPainterPath roundedRect(const QRectF& rect, double radiusShare) const {
        QPainterPath path;
        path.addRoundedRect(rect, radiusShare * box_.width(), radiusShare * box_.width());
        return path;
    }
    QPainterPath disc(double x, double y, double radiusShare) const {
        QPainterPath path;
        path.addEllipse(at(x, y), radiusShare * box_.width(), radiusShare * box_.width());
        return path;
    }
    QPainterPath lines(std::initializer_list<std::pair<QPointF, QPointF>> segments) const {
        QPainterPath path;
        for (const auto& [from, to] : segments) {
            // Every segment starts a subpath of its own, so segments that meet, as at an arrow's
            // tip, are rounded there by their caps and not by the stroker's join style.
            path.moveTo(at(from.x(), from.y()));
            path.lineTo(at(to.x(), to.y()));
        }
        return path;
    }

private:
    QRectF box_;
};

// A ring with dots along its upper three quarters and a needle at `share` of that arc,
// from lower left over the top to lower right.
QPainterPath gauge(const Pen& pen, double share) {
    QPainterPath ring;
    ring.addEllipse(QRectF(pen.at(0.06, 0.06), pen.at(0.94, 0.94)));
    QPainterPath shape = pen.stroked(ring);
    // Gives a point around the centre, with degrees counted anticlockwise from the right; the sine
    // is subtracted because y grows downwards. The result is still in shares, which disc() and
    // lines() convert, so it must not be passed through at() beforehand.
    const auto along = [](double radius, double degrees) {
        const double angle = degrees * std::numbers::pi / 180.0;
        return QPointF(0.5 + radius * std::cos(angle), 0.5 - radius * std::sin(angle));
    };
    // Seven dots in steps of 45 degrees: the first at 225 (lower left), the fourth at 90 (top),
    // the last at -45 (lower right).
    for (int i = 0; i <= 6; ++i) {
        const QPointF dot = along(0.3, 225.0 - 45.0 * i);
        shape = shape.united(pen.disc(dot.x(), dot.y(), 0.035));
    }
    // The needle sweeps the same 270 degrees as the dots: share 0 points to 225, 0.5 to 90,
    // straight up, and 0.67 to about 44. Its length of 0.27 ends it short of the dots' centres at
    // 0.3.
    const QPointF tip = along(0.27, 225.0 - 270.0 * share);
    shape = shape.united(pen.stroked(pen.lines({{{0.5, 0.5}, tip}}), line * 1.1));
    return shape.united(pen.disc(0.5, 0.5, 0.08));
}

QPainterPath chip(const Pen& pen) {
    QPainterPath shape = pen.stroked(pen.roundedRect(pen.rect(0.2, 0.2, 0.8, 0.8), 0.07));
    shape = shape.united(pen.roundedRect(pen.rect(0.36, 0.36, 0.64, 0.64), 0.04));
    // Each pass adds one leg on every side, twelve in all. Flat caps end a leg exactly at 0.05 or
    // 0.95; round ones would lengthen it by half the line width.
    for (double along : {0.35, 0.5, 0.65}) {
        shape = shape.united(pen.stroked(pen.lines({{{along, 0.05}, {along, 0.2}},
                                                    {{along, 0.8}, {along, 0.95}},
                                                    {{0.05, along}, {0.2, along}},
                                                    {{0.8, along}, {0.95, along}}}),
                                         line * 0.8, Qt::FlatCap));
    }
    return shape;
}

QPainterPath memoryChip(const Pen& pen) {
    QPainterPath shape = pen.stroked(pen.roundedRect(pen.rect(0.06, 0.26, 0.94, 0.66), 0.04));
    // The cells are 0.14 wide with gaps of 0.09, spanning 0.2 to 0.8 and so centred in the box.
    for (double left : {0.2, 0.43, 0.66}) shape = shape.united(pen.roundedRect(pen.rect(left, 0.37, left + 0.14, 0.55), 0.02));
    for (double x : {0.2, 0.35, 0.5, 0.65, 0.8})
        shape = shape.united(pen.stroked(pen.lines({{{x, 0.66}, {x, 0.8}}}), line * 0.8, Qt::FlatCap));
    return shape;
}

QPainterPath swapArrows(const Pen& pen) {
    QPainterPath shape = pen.stroked(pen.roundedRect(pen.rect(0.07, 0.07, 0.93, 0.93), 0.18));
    return shape.united(pen.stroked(pen.lines({{{0.28, 0.38}, {0.72, 0.38}},
                                               {{0.72, 0.38}, {0.61, 0.27}},
                                               {{0.72, 0.38}, {0.61, 0.49}},
                                               {{0.72, 0.62}, {0.28, 0.62}},
                                               {{0.28, 0.62}, {0.39, 0.51}},
                                               {{0.28, 0.62}, {0.39, 0.73}}})));
}

QPainterPath thermometer(const Pen& pen) {
    // Tube and bulb are merged before stroking, so the outline follows their common silhouette and
    // no line crosses the place where they meet.
    QPainterPath glass = pen.roundedRect(pen.rect(0.39, 0.05, 0.61, 0.72), 0.11).united(pen.disc(0.5, 0.76, 0.18));
    QPainterPath shape = pen.stroked(glass);
    QPainterPath column;
    // The column reaches down to the bulb's centre so that it joins the inner disc without a gap.
    // Its top is fixed at 0.42 and does not follow any reading.
    column.addRect(pen.rect(0.46, 0.42, 0.54, 0.76));
    return shape.united(column).united(pen.disc(0.5, 0.76, 0.095));
}

QPainterPath drive(const Pen& pen) {
    QPainterPath shape = pen.stroked(pen.roundedRect(pen.rect(0.06, 0.28, 0.94, 0.72), 0.1));
    shape = shape.united(pen.stroked(pen.lines({{{0.06, 0.55}, {0.94, 0.55}}}), line * 0.8, Qt::FlatCap));
    return shape.united(pen.disc(0.78, 0.635, 0.04));
}

QPainterPath upDownArrows(const Pen& pen) {
    return pen.stroked(pen.lines({{{0.32, 0.86}, {0.32, 0.14}},
                                  {{0.32, 0.14}, {0.17, 0.29}},
                                  {{0.32, 0.14}, {0.47, 0.29}},
                                  {{0.68, 0.14}, {0.68, 0.86}},
                                  {{0.68, 0.86}, {0.53, 0.71}},
                                  {{0.68, 0.86}, {0.83, 0.71}}}));
}

QPainterPath bolt(const Pen& pen) {
    QPainterPath outline;
    // The first point is repeated at the end because addPolygon does not close the shape; without
    // it the stroke would lack its last edge.
    outline.addPolygon(QPolygonF{pen.at(0.6, 0.05), pen.at(0.2, 0.57), pen.at(0.47, 0.57), pen.at(0.4, 0.95),
                                 pen.at(0.8, 0.43), pen.at(0.53, 0.43), pen.at(0.6, 0.05)});
    return pen.stroked(outline);
}

QPainterPath heart(const Pen& pen) {
    QPainterPath outline;
    outline.moveTo(pen.at(0.5, 0.86));
    // The four curves run from the bottom tip up the left side and down the right. Their points
    // mirror each other about x = 0.5 (0.14 and 0.86, 0.04 and 0.96), so a change on one side
    // needs its counterpart on the other.
    outline.cubicTo(pen.at(0.14, 0.62), pen.at(0.04, 0.42), pen.at(0.12, 0.26));
    outline.cubicTo(pen.at(0.21, 0.09), pen.at(0.43, 0.1), pen.at(0.5, 0.27));
    outline.cubicTo(pen.at(0.57, 0.1), pen.at(0.79, 0.09), pen.at(0.88, 0.26));
    outline.cubicTo(pen.at(0.96, 0.42), pen.at(0.86, 0.62), pen.at(0.5, 0.86));
    return pen.stroked(outline);
}

QPainterPath warningTriangle(const Pen& pen) {
    return TavrinDesign::symbolPath(TavrinDesign::Symbol::exclamationmarkTriangleFill, pen.box());
}

// A four-pointed star at (x, y) reaching `reach` of the box out from its centre.
QPainterPath star(const Pen& pen, double x, double y, double reach) {
    // The control points sit on the diagonals at 28% of the reach, about 0.106 for a reach of
    // 0.38, and pull the sides inwards. A larger factor makes the star fuller.
    const double waist = reach * 0.28;
    QPainterPath path;
    path.moveTo(pen.at(x, y - reach));
    path.quadTo(pen.at(x + waist, y - waist), pen.at(x + reach, y));
    path.quadTo(pen.at(x + waist, y + waist), pen.at(x, y + reach));
    path.quadTo(pen.at(x - waist, y + waist), pen.at(x - reach, y));
    path.quadTo(pen.at(x - waist, y - waist), pen.at(x, y - reach));
    path.closeSubpath();
    return path;
}

QPainterPath sparkles(const Pen& pen) {
    QPainterPath path = star(pen, 0.4, 0.58, 0.38);
    // Plain addPath is enough here because the three stars do not touch; moving or enlarging one
    // until they overlap would call for united.
    path.addPath(star(pen, 0.8, 0.2, 0.17));
    path.addPath(star(pen, 0.82, 0.8, 0.12));
    return path;
}

struct Drawing {
    std::string_view name;
    // A plain function pointer accepts the named functions and lambdas without captures, which is
    // why each gauge entry writes its needle share inside the lambda's body.
    QPainterPath (*draw)(const Pen&);
};

// The first entry with a matching name wins, so names should be unique. The last one is written
// with its namespace because the bare word would find the drawing function declared in the unnamed
// namespace.
const Drawing drawings[] = {
    {gaugeEmpty, [](const Pen& pen) { return gauge(pen, 0); }},
    {gaugeLow, [](const Pen& pen) { return gauge(pen, 0.33); }},
    {gaugeHalf, [](const Pen& pen) { return gauge(pen, 0.5); }},
    {gaugeHigh, [](const Pen& pen) { return gauge(pen, 0.67); }},
    {warning, warningTriangle},
    {cpu, chip},
    {"memorychip", memoryChip},
    {"arrow.left.arrow.right.square", swapArrows},
    {"thermometer.medium", thermometer},
    {"internaldrive", drive},
    {"arrow.up.arrow.down", upDownArrows},
    {"bolt", bolt},
    {"heart", heart},
    {BarSymbols::sparkles, sparkles},
};

}  // namespace

QPainterPath path(std::string_view name, const QRectF& box) {
    for (const Drawing& drawing : drawings) {
        // Names must match exactly, including case. The Pen is a temporary that lives until the
        // drawing function has returned its path.
        if (drawing.name == name) return drawing.draw(Pen(box));
    }
    return {};
}

}  // namespace BarSymbols

std::string_view gaugeSymbol(std::optional<LoadLevel> level) {
    if (!level) return BarSymbols::gaugeEmpty;
    switch (*level) {
        case LoadLevel::ok: return BarSymbols::gaugeLow;
        case LoadLevel::busy: return BarSymbols::gaugeHalf;
        case LoadLevel::overloaded: return BarSymbols::gaugeHigh;
        case LoadLevel::critical: return BarSymbols::warning;
    }
    // Reached only by a value outside the four enumerators. Leaving out a default case lets the
    // compiler warn when a level is added without a symbol.
    return BarSymbols::gaugeEmpty;
}
