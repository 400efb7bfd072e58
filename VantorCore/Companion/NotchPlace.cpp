#include "VantorCore/Companion/NotchPlace.hpp"

#include <cmath>

NotchPlace NotchPlace::on(const ScreenRect& frame, const ScreenRect& visible, double safeTop,
                          const std::optional<ScreenRect>& left, const std::optional<ScreenRect>& right) {
    if (safeTop > 0 && left && right && right->minX() > left->maxX()) {
        // Side areas ending at 600 and starting at 800 give a notch 200 wide.
        const ScreenRect notch{left->maxX(), frame.maxY() - safeTop, right->minX() - left->maxX(), safeTop};
        return {notch, notch.midX(), frame.maxY(), safeTop};
    }
    return {std::nullopt, frame.midX(), visible.maxY() - 4, pillHeight};
}

ScreenRect NotchPlace::frame(double width, double height) const {
    // Keeps x whole: centre 700.5 and width 200 give 601.
    return {std::round(centre - width / 2), top - height, width, height};
}
