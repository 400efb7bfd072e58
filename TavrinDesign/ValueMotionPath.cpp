/*
 * Computes what to show at a given time since the change, keeping no clock of its own. frameAt()
 * asks finishedAt() first, so a finished path shows exactly its target at full opacity.
 */
#include "TavrinDesign/ValueMotionPath.hpp"

#include <QEasingCurve>
#include <QPointF>

#include <cmath>
#include <numbers>

namespace TavrinDesign {

namespace {

// The share of the distance a critically damped spring still has to go after `seconds`.
double springRemaining(double seconds) {
    const double omega = 2.0 * std::numbers::pi / ValueMotionPath::springResponse;
    const double t = seconds < 0.0 ? 0.0 : seconds;
    // Starts at 1 and falls without crossing zero, hence no overshoot. After one springResponse,
    // 0.35 s, omega * t is 2 pi and about 1.4 percent of the distance is left.
    return (1.0 + omega * t) * std::exp(-omega * t);
}

// Below this share of the distance the glide has arrived.
constexpr double arrived = 1e-3;

double easeInOut(double progress) {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    if (progress <= 0.0) return 0.0;
    if (progress >= 1.0) return 1.0;
    return curve.valueForProgress(progress);
}

}  // namespace

ValueMotionPath ValueMotionPath::still(double fraction) { return {Kind::still, fraction, fraction}; }

ValueMotionPath ValueMotionPath::glide(double from, double to) { return {Kind::glide, from, to}; }

ValueMotionPath ValueMotionPath::crossfade(double from, double to) { return {Kind::crossfade, from, to}; }

ValueMotionFrame ValueMotionPath::frameAt(double seconds) const {
    if (finishedAt(seconds)) return {{to_, 1.0}, std::nullopt};
    if (kind_ == Kind::glide) return {{to_ + (from_ - to_) * springRemaining(seconds), 1.0}, std::nullopt};
    const double shown = easeInOut(seconds / fadeDuration);
    // The two opacities add up to 1; the easing is symmetric, so halfway, at 0.1 s, each is about
    // 0.5.
    return {{to_, shown}, ValueLayer{from_, 1.0 - shown}};
}

bool ValueMotionPath::finishedAt(double seconds) const {
    switch (kind_) {
        case Kind::still: return true;
        // The spring only approaches zero, so a threshold has to end it: the share left drops
        // below it after about 0.51 s, whatever the distance.
        case Kind::glide: return springRemaining(seconds) < arrived;
        case Kind::crossfade: return seconds >= fadeDuration;
    }
    return true;
}

}  // namespace TavrinDesign
