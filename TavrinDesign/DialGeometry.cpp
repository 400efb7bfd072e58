/*
 * Turns an offered size into the dial's measurements. They follow from the side of the largest
 * centred square, so the dial scales as a whole, except that the tick and marker widths have a
 * floor.
 */
#include "TavrinDesign/DialGeometry.hpp"

#include "TavrinDesign/DialShapes.hpp"

#include <algorithm>

namespace TavrinDesign {
namespace {

constexpr double ticksInset = 1.9;
constexpr double minTickWidth = 0.75;
constexpr double tickWidthDivisor = 160.0;
constexpr double markerLengthShare = 1.7;
constexpr double minMarkerWidth = 2.0;
constexpr double markerWidthShare = 0.35;
constexpr double endsInsetShare = 0.2;
// The track and value arc cover three quarters of the circle.
constexpr double arcShare = 0.75;

}  // namespace

double DialGeometry::arcStartQt() const { return qtDegrees(dialStartDegrees(TavrinTokens::Dial::sweepDegrees)); }

// A fraction of 1 gives 360 × 0.75 = 270, returned as -270; these are degrees, not the sixteenths
// that QPainter::drawArc takes.
double DialGeometry::arcSpanQt(double fraction) const { return qtDegrees(360.0 * arcShare * fraction); }

DialGeometry dialGeometry(const QSizeF& offered) {
    DialGeometry g;
    // A negative width or height gives a side of 0 instead of an inverted square.
    const double s = std::max(0.0, std::min(offered.width(), offered.height()));
    g.side = s;
    g.square = QRectF((offered.width() - s) / 2, (offered.height() - s) / 2, s, s);
    g.ring = TavrinTokens::Dial::ringWidth * s;
    const double ti = ticksInset * g.ring;
    g.ticksRect = g.square.adjusted(ti, ti, -ti, -ti);
    // A stroke is centred on its path, so half its width of inset keeps the outer edge on the
    // square.
    const double ai = g.ring / 2;
    g.arcRect = g.square.adjusted(ai, ai, -ai, -ai);
    // The floor holds up to a side of 120, where 120 / 160 is 0.75.
    g.tickWidth = std::max(minTickWidth, s / tickWidthDivisor);
    g.markerLength = markerLengthShare * g.ring;
    g.markerWidth = std::max(minMarkerWidth, markerWidthShare * g.ring);
    g.endsInset = endsInsetShare * s;
    return g;
}

}  // namespace TavrinDesign
