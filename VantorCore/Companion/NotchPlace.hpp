#pragma once
// Where the notch is on a screen, or where a small pill stands in for it on a screen
// without one, and where a window hangs from that place. Coordinates grow to the right
// and upward, so a screen's top edge is its largest y.

#include "VantorCore/Companion/ScreenRect.hpp"

#include <optional>

struct NotchPlace {
    std::optional<ScreenRect> notch;
    double centre = 0;
    double top = 0;
    double height = 0;

    static constexpr double pillHeight = 26;

    // The place on a screen: its frame, visible frame, the height of its top safe area and
    // the top areas left and right of a notch.
    static NotchPlace on(const ScreenRect& frame, const ScreenRect& visible, double safeTop,
                         const std::optional<ScreenRect>& left, const std::optional<ScreenRect>& right);
    // A window of this size hanging from the place, centred on it.
    ScreenRect frame(double width, double height) const;

    friend bool operator==(const NotchPlace&, const NotchPlace&) = default;
};
