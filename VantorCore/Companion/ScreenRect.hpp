#pragma once
// Points, sizes and rectangles on screen in points. A rectangle's edges hold for a
// negative width or height as well.

#include <algorithm>

// A point on screen in points.
struct ScreenPoint {
    double x = 0, y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// A width and height in points.
struct ScreenSize {
    double width = 0, height = 0;
    friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

struct ScreenRect {
    double x = 0, y = 0, width = 0, height = 0;

    double minX() const { return std::min(x, x + width); }
    double maxX() const { return std::max(x, x + width); }
    double midX() const { return x + width / 2; }
    double minY() const { return std::min(y, y + height); }
    double maxY() const { return std::max(y, y + height); }
    double midY() const { return y + height / 2; }

    // The same area with a width and height of at least 0.
    ScreenRect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }

    // Equal when they cover the same area, as their standard forms compare.
    friend bool operator==(const ScreenRect& a, const ScreenRect& b) {
        const ScreenRect p = a.standardized(), q = b.standardized();
        return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
    }
};
