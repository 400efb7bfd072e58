/*
 * Turns dock edges into words and back, tests a pointer against an edge and places a panel beside
 * its item. The functions keep no state.
 */
#include "VantorCore/Companion/DockLayout.hpp"

#include <algorithm>
#include <array>

namespace DockLayout {

namespace {
// In the order of Edge, whose value is the index into this array.
constexpr std::array<std::string_view, 3> edgeNames{"bottom", "left", "right"};
}

std::string_view rawValue(Edge edge) { return edgeNames.at(static_cast<std::size_t>(edge)); }

std::optional<Edge> edgeFrom(std::string_view raw) {
    for (Edge edge : {Edge::bottom, Edge::left, Edge::right})
        if (rawValue(edge) == raw) return edge;
    return std::nullopt;
}

bool isNear(ScreenPoint pointer, const ScreenRect& screen, Edge edge, double reach) {
    switch (edge) {
    case Edge::bottom: return pointer.y >= screen.maxY() - reach;
    case Edge::left: return pointer.x <= screen.minX() + reach;
    case Edge::right: return pointer.x >= screen.maxX() - reach;
    }
    return false;
}

ScreenPoint panelOrigin(ScreenSize size, const ScreenRect& item, const ScreenRect& area, Edge edge, double gap) {
    const double w = size.width, h = size.height;
    ScreenPoint p;
    switch (edge) {
    case Edge::bottom: p = {item.midX() - 0.5 * w, item.maxY() + gap}; break;
    case Edge::left: p = {item.maxX() + gap, item.midY() - 0.5 * h}; break;
    case Edge::right: p = {item.minX() - w - gap, item.midY() - 0.5 * h}; break;
    }
    // With an area from 0 to 1000, a width of 200 and a gap of 8, a wanted x of 850 becomes 792.
    // The outer min is applied last, so the maximum side wins.
    p.x = std::min(area.maxX() - w - gap, std::max(area.minX() + gap, p.x));
    p.y = std::min(area.maxY() - h - gap, std::max(area.minY(), p.y));
    return p;
}

}  // namespace DockLayout
