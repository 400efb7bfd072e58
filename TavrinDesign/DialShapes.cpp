/*
 * Builds the tick scale and the value marker as line segments in the coordinates of the rectangle
 * passed in. Both take their start from dialStartDegrees and their ends from dialPoint, so for
 * equal sweeps a marker lines up with the tick at the same share.
 */
#include "TavrinDesign/DialShapes.hpp"

#include <algorithm>
#include <cmath>

namespace TavrinDesign {
namespace {

constexpr double radiansPerDegree = 0.017453292519943295;
constexpr double longTickInner = 0.86;
constexpr double shortTickInner = 0.93;
constexpr int tickSteps = TavrinTokens::Dial::tickSteps;
// A long tick at both ends and at every major division of the sweep.
constexpr int longTickEvery = tickSteps / TavrinTokens::Dial::majorTicks;

double inscribedRadius(const QRectF& rect) { return 0.5 * std::min(rect.width(), rect.height()); }

}  // namespace

// The gap left by the sweep is centred at 90 degrees, straight down: for 270 half the gap is 45,
// and 45 + 90 = 135.
double dialStartDegrees(double sweepDegrees) { return (360.0 - sweepDegrees) * 0.5 + 90.0; }

QPointF dialPoint(QPointF centre, double radius, double degrees) {
    const double a = degrees * radiansPerDegree;
    return {centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a)};
}

std::vector<QLineF> DialTicks::outline(const QRectF& rect) const {
    const QPointF centre = rect.center();
    const double r = inscribedRadius(rect);
    const double start = dialStartDegrees(sweepDegrees);
    std::vector<QLineF> ticks;
    ticks.reserve(tickSteps + 1);
    for (int i = 0; i <= tickSteps; ++i) {
        const double angle = start + i * sweepDegrees / tickSteps;
        // Ticks grow inwards from the circle: at radius 100 a long one starts at 86, a short one
        // at 93.
        const double inner = (i % longTickEvery == 0 ? longTickInner : shortTickInner) * r;
        ticks.emplace_back(dialPoint(centre, inner, angle), dialPoint(centre, r, angle));
    }
    return ticks;
}

// Half of a 270 degree sweep gives 135 + 135 = 270, straight up. The fraction is not clamped here.
double DialMarker::degrees() const { return fraction * sweepDegrees + dialStartDegrees(sweepDegrees); }

QLineF DialMarker::outline(const QRectF& rect) const {
    const QPointF centre = rect.center();
    const double r = inscribedRadius(rect);
    return {dialPoint(centre, r - length, degrees()), dialPoint(centre, r, degrees())};
}

}  // namespace TavrinDesign
