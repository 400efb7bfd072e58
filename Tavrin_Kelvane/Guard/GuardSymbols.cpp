/*
 * Builds each symbol as one path meant to be filled. path() finds the name in a table and calls
 * its drawing function, which places shapes by fractions of the box and merges them with united()
 * or subtracted(). Lines have no area of their own, so they go through stroked() before they are
 * merged.
 */
#include "Tavrin_Kelvane/Guard/GuardSymbols.hpp"

#include <QPainterPathStroker>

namespace GuardSymbols {

namespace {

// Line width of every outline, as a share of the box.
constexpr double line = 0.09;

// Maps fractions to coordinates: in a 20 by 20 box whose corner is (10, 10), the point (0.5, 0.25)
// becomes (20, 15).
QPointF at(const QRectF& box, double x, double y) { return {box.left() + x * box.width(), box.top() + y * box.height()}; }

// The area a round pen would cover along `mark`; the pen scales with the box, 1.8 wide in a box 20
// wide.
QPainterPath stroked(const QRectF& box, const QPainterPath& mark) {
    QPainterPathStroker stroker;
    stroker.setWidth(line * box.width());
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(mark);
}

// An open line, which shows nothing when filled until stroked() has widened it.
QPainterPath segment(const QRectF& box, double x1, double y1, double x2, double y2) {
    QPainterPath path;
    path.moveTo(at(box, x1, y1));
    path.lineTo(at(box, x2, y2));
    return path;
}

// Both radii come from the width, so the disc stays round whatever the box's height.
QPainterPath disc(const QRectF& box, double x, double y, double radius) {
    QPainterPath path;
    path.addEllipse(at(box, x, y), radius * box.width(), radius * box.width());
    return path;
}

// A ring with two upright bars inside.
QPainterPath pausedCircle(const QRectF& box) {
    QPainterPath ring;
    // The pen adds half its width, 0.045, outside this ring, so the ink ends 0.025 from the box's
    // edge.
    ring.addEllipse(QRectF(at(box, 0.07, 0.07), at(box, 0.93, 0.93)));
    QPainterPath shape = stroked(box, ring);
    shape = shape.united(stroked(box, segment(box, 0.4, 0.34, 0.4, 0.66)));
    return shape.united(stroked(box, segment(box, 0.6, 0.34, 0.6, 0.66)));
}

// A domed shell over two legs, the head in front.
QPainterPath slowTortoise(const QRectF& box) {
    QPainterPath shell;
    shell.moveTo(at(box, 0.08, 0.64));
    // The curve peaks at about 0.325, well below its control points at 0.22; closing the path
    // draws the flat underside.
    shell.cubicTo(at(box, 0.1, 0.22), at(box, 0.7, 0.22), at(box, 0.74, 0.64));
    shell.closeSubpath();
    QPainterPath shape = stroked(box, shell);
    shape = shape.united(stroked(box, segment(box, 0.3, 0.36, 0.3, 0.64)));
    shape = shape.united(stroked(box, segment(box, 0.52, 0.36, 0.52, 0.64)));
    shape = shape.united(stroked(box, segment(box, 0.2, 0.64, 0.2, 0.8)));
    shape = shape.united(stroked(box, segment(box, 0.6, 0.64, 0.6, 0.8)));
    shape = shape.united(stroked(box, segment(box, 0.74, 0.6, 0.82, 0.52)));
    return shape.united(disc(box, 0.86, 0.48, 0.09));
}

// The right half runs down and the left half back up, mirrored about x = 0.5 (0.64 pairs with
// 0.36), so a change to one side needs its twin.
QPainterPath shieldShape(const QRectF& box) {
    QPainterPath shield;
    shield.moveTo(at(box, 0.5, 0.04));
    shield.cubicTo(at(box, 0.64, 0.14), at(box, 0.78, 0.17), at(box, 0.9, 0.18));
    shield.cubicTo(at(box, 0.9, 0.62), at(box, 0.76, 0.84), at(box, 0.5, 0.97));
    shield.cubicTo(at(box, 0.24, 0.84), at(box, 0.1, 0.62), at(box, 0.1, 0.18));
    shield.cubicTo(at(box, 0.22, 0.17), at(box, 0.36, 0.14), at(box, 0.5, 0.04));
    shield.closeSubpath();
    return shield;
}

// A padlock: its body and its stroked shackle.
QPainterPath padlock(const QRectF& box) {
    QPainterPath lock;
    lock.addRoundedRect(QRectF(at(box, 0.34, 0.45), at(box, 0.66, 0.7)), 0.04 * box.width(), 0.04 * box.width());
    QPainterPath shackle;
    shackle.moveTo(at(box, 0.4, 0.47));
    shackle.lineTo(at(box, 0.4, 0.38));
    shackle.cubicTo(at(box, 0.4, 0.25), at(box, 0.6, 0.25), at(box, 0.6, 0.38));
    // The shackle's ends reach 0.47, below the body's top at 0.45, so the two overlap and merge
    // without a gap.
    shackle.lineTo(at(box, 0.6, 0.47));
    return lock.united(stroked(box, shackle));
}

// The outline of a shield with a padlock inside it.
QPainterPath lockedShield(const QRectF& box) { return stroked(box, shieldShape(box)).united(padlock(box)); }

// A solid shield with a padlock cut out of it.
QPainterPath lockedShieldFilled(const QRectF& box) { return shieldShape(box).subtracted(padlock(box)); }

struct Drawing {
    std::string_view name;
    QPainterPath (*draw)(const QRectF&);
};

// A new symbol needs a row here; without one, path() answers an empty path for its name.
const Drawing drawings[] = {
    {tortoise, slowTortoise},
    {pauseCircle, pausedCircle},
    {lockShield, lockedShield},
    {lockShieldFill, lockedShieldFilled},
};

}  // namespace

QPainterPath path(std::string_view name, const QRectF& box) {
    for (const Drawing& drawing : drawings) {
        if (drawing.name == name) return drawing.draw(box);
    }
    return {};
}

}  // namespace GuardSymbols
