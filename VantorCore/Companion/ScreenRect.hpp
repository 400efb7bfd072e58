#pragma once
// A rectangle on screen in points (origin, width, height) and its edges, which hold for a
// negative width or height as well.

#include <algorithm>

struct ScreenRect {
    double x = 0, y = 0, width = 0, height = 0;

    double minX() const { return std::min(x, x + width); }
    double maxX() const { return std::max(x, x + width); }
    double midX() const { return x + width / 2; }
    double minY() const { return std::min(y, y + height); }
    double maxY() const { return std::max(y, y + height); }

    // The same area with a width and height of at least 0.
    ScreenRect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }

    // Equal when they cover the same area, as their standard forms compare.
    friend bool operator==(const ScreenRect& a, const ScreenRect& b) {
        const ScreenRect p = a.standardized(), q = b.standardized();
        return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
    }
};
