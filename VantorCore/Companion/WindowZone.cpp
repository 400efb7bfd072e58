/*
 * Turns a pointer position into a zone, a zone into a window rectangle, and a zone into text and
 * back. The geometry functions keep no state: snapZone chooses the zone, and frame computes the
 * rectangle for a zone and an area. JSON coding uses the same names as rawValue and
 * windowZoneFrom, so both forms agree.
 */
#include "VantorCore/Companion/WindowZone.hpp"

#include <algorithm>
#include <cmath>

namespace {

// Indexed by the enum's value, so the order must match WindowZone. The names are also the JSON
// text: renaming one makes stored values fail to decode.
constexpr std::array<std::string_view, 16> zoneNames{
    "leftHalf",  "rightHalf",   "topHalf",    "bottomHalf",    "topLeft",        "topRight", "bottomLeft",
    "bottomRight", "leftThird", "centerThird", "rightThird",  "leftTwoThirds",  "rightTwoThirds", "maximize",
    "almostMaximize", "center"};

}  // namespace

std::string_view rawValue(WindowZone zone) { return zoneNames.at(static_cast<std::size_t>(zone)); }

std::optional<WindowZone> windowZoneFrom(std::string_view raw) {
    for (WindowZone zone : WindowZones::allCases)
        if (rawValue(zone) == raw) return zone;
    return std::nullopt;
}

void jsonEncode(Json::Writer& w, const WindowZone& zone) { w.text(rawValue(zone)); }

void jsonDecode(const Json::Value& v, WindowZone& zone) {
    auto parsed = windowZoneFrom(v.asText());
    if (!parsed) throw Json::JsonError("unknown window zone");
    zone = *parsed;
}

namespace WindowZones {

ScreenRect frame(WindowZone zone, const ScreenRect& area, ScreenSize current) {
    const double X = area.minX(), Y = area.minY(), W = area.maxX() - X, H = area.maxY() - Y;
    const double halfW = W * 0.5, halfH = H * 0.5, third = W / 3, twoThirds = (2 * W) / 3;
    ScreenRect r;
    switch (zone) {
    case WindowZone::leftHalf: r = {X, Y, halfW, H}; break;
    case WindowZone::rightHalf: r = {X + halfW, Y, halfW, H}; break;
    case WindowZone::topHalf: r = {X, Y, W, halfH}; break;
    case WindowZone::bottomHalf: r = {X, Y + halfH, W, halfH}; break;
    case WindowZone::topLeft: r = {X, Y, halfW, halfH}; break;
    case WindowZone::topRight: r = {X + halfW, Y, halfW, halfH}; break;
    case WindowZone::bottomLeft: r = {X, Y + halfH, halfW, halfH}; break;
    case WindowZone::bottomRight: r = {X + halfW, Y + halfH, halfW, halfH}; break;
    case WindowZone::leftThird: r = {X, Y, third, H}; break;
    case WindowZone::centerThird: r = {X + third, Y, third, H}; break;
    case WindowZone::rightThird: r = {X + twoThirds, Y, third, H}; break;
    case WindowZone::leftTwoThirds: r = {X, Y, twoThirds, H}; break;
    case WindowZone::rightTwoThirds: r = {X + third, Y, twoThirds, H}; break;
    case WindowZone::maximize: r = {X, Y, W, H}; break;
    case WindowZone::almostMaximize: r = {X + 0.05 * W, Y + 0.05 * H, 0.9 * W, 0.9 * H}; break;
    case WindowZone::center: {
        // A 600 wide window in a 1000 wide area keeps its width and starts at 200; a 1400 wide one
        // becomes 1000 wide and starts at 0.
        const double cw = std::min(W, current.width), ch = std::min(H, current.height);
        r = {X + (W - cw) / 2, Y + (H - ch) / 2, cw, ch};
        break;
    }
    }
    // Each value is rounded by itself: the thirds of a 1000 wide area start at 0, 333 and 667,
    // each 333 wide.
    return {std::round(r.x), std::round(r.y), std::round(r.width), std::round(r.height)};
}

std::optional<WindowZone> snapZone(ScreenPoint pointer, const ScreenRect& screen, double margin, double corner) {
    const double x = pointer.x, y = pointer.y;
    const double minX = screen.minX(), maxX = screen.maxX(), minY = screen.minY(), maxY = screen.maxY();
    // Written as a negated range test so that a NaN coordinate also selects nothing.
    if (!(x >= minX - 1 && x < maxX + 1 && y >= minY - 1 && y < maxY + 1)) return std::nullopt;
    const bool top = y <= minY + corner, bottom = y >= maxY - corner;
    if (x <= minX + margin) return top ? WindowZone::topLeft : bottom ? WindowZone::bottomLeft : WindowZone::leftHalf;
    // The extra 1 makes the last whole coordinate count even with margin 0: x 1919 on a screen
    // from 0 to 1920.
    if (x >= maxX - margin - 1)
        return top ? WindowZone::topRight : bottom ? WindowZone::bottomRight : WindowZone::rightHalf;
    const bool left = x <= minX + corner, right = x >= maxX - corner;
    // With margin 5 and corner 100 on a screen starting at 0, 0, the pointer at (60, 2) gives
    // topLeft, as (2, 60) did above; (60, 60) gives none.
    if (y <= minY + margin) return left ? WindowZone::topLeft : right ? WindowZone::topRight : WindowZone::maximize;
    if (y >= maxY - margin - 1) {
        if (left) return WindowZone::bottomLeft;
        if (right) return WindowZone::bottomRight;
    }
    return std::nullopt;
}

}  // namespace WindowZones
