// How a gauge's shown fraction moves from one value to the next: a glide on a spring
// that does not overshoot, or, when motion is reduced, a cross-fade in which the new
// picture fades in over the old one. A plain value, evaluated at a time since the change.
#pragma once

#include <optional>

namespace TavrinDesign {

struct ValueLayer {
    double fraction = 0.0;
    double opacity = 1.0;

    friend bool operator==(const ValueLayer&, const ValueLayer&) = default;
};

// What to paint at one moment: the incoming picture, and while a cross-fade runs the
// outgoing one under it.
struct ValueMotionFrame {
    ValueLayer incoming;
    std::optional<ValueLayer> outgoing;
};

class ValueMotionPath {
public:
    static constexpr double springResponse = 0.35;  // seconds
    static constexpr double fadeDuration = 0.2;     // seconds

    // Standing at one fraction.
    static ValueMotionPath still(double fraction);
    // A critically damped spring from one fraction to another.
    static ValueMotionPath glide(double from, double to);
    // The picture at `from` fades out while the one at `to` fades in, eased in and out.
    static ValueMotionPath crossfade(double from, double to);

    [[nodiscard]] ValueMotionFrame frameAt(double seconds) const;
    [[nodiscard]] bool finishedAt(double seconds) const;
    [[nodiscard]] double target() const { return to_; }

private:
    enum class Kind { still, glide, crossfade };
    ValueMotionPath(Kind kind, double from, double to) : kind_(kind), from_(from), to_(to) {}

    Kind kind_;
    double from_;
    double to_;
};

}  // namespace TavrinDesign
