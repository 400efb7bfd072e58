#pragma once
// The dial's two outlines, the tick scale and the value marker, and its angles.
// Angles are in degrees from the positive x axis, growing clockwise on screen (y grows
// downwards); Qt's own angles are converted in qtDegrees alone.

#include "TavrinDesign/DesignTokens.hpp"

#include <QLineF>
#include <QPointF>
#include <QRectF>

#include <vector>

namespace TavrinDesign {

// Qt's arcs run counter-clockwise from the positive x axis.
constexpr double qtDegrees(double clockwiseDegrees) { return -clockwiseDegrees; }

// Where a sweep of `sweepDegrees` centred at the bottom starts (135 for 270).
double dialStartDegrees(double sweepDegrees);

// The point at `degrees` and `radius` from `centre`.
QPointF dialPoint(QPointF centre, double radius, double degrees);

// 51 ticks across the sweep, every fifth one long, reaching out to the rectangle's
// inscribed circle.
struct DialTicks {
    double sweepDegrees = TavrinTokens::Dial::sweepDegrees;

    std::vector<QLineF> outline(const QRectF& rect) const;
};

// One radial segment of `length` ending on the rectangle's inscribed circle, at the
// fraction's place on the sweep. Its animatable value is the fraction alone.
struct DialMarker {
    double fraction = 0;
    double sweepDegrees = TavrinTokens::Dial::sweepDegrees;
    double length = 0;

    double animatableData() const { return fraction; }
    void setAnimatableData(double value) { fraction = value; }
    double degrees() const;
    QLineF outline(const QRectF& rect) const;
};

}  // namespace TavrinDesign
