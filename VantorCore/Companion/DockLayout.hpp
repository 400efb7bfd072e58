#pragma once
// The rules of a dock at a screen edge: whether the pointer is near that edge, where a
// panel opened from a dock item goes, and how the apps among the items are numbered.

#include "VantorCore/Companion/ScreenRect.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace DockLayout {

enum class Edge { bottom, left, right };

std::string_view rawValue(Edge edge);
// Exactly "bottom", "left" or "right"; anything else is absent.
std::optional<Edge> edgeFrom(std::string_view raw);

// Only the coordinate across the edge counts: within `reach` of it, or beyond it.
bool isNear(ScreenPoint pointer, const ScreenRect& screen, Edge edge, double reach);

// Beside the item and centred on it along the edge, then kept inside `area`: `gap` from
// its sides except the minimum y. A panel too large ends the gap short of the maximum side.
ScreenPoint panelOrigin(ScreenSize size, const ScreenRect& item, const ScreenRect& area, Edge edge, double gap);

template <class T> struct Numbered {
    std::int64_t number = 0;
    T item;
    friend bool operator==(const Numbered&, const Numbered&) = default;
};

// The first nine apps among `items`, numbered from 1; other items get no number.
// `isApp` is called once per item, in order.
template <class T, class IsApp> std::vector<Numbered<T>> numbered(const std::vector<T>& items, IsApp&& isApp) {
    std::vector<Numbered<T>> out;
    for (const T& item : items)
        if (isApp(item) && out.size() < 9) out.push_back({static_cast<std::int64_t>(out.size()) + 1, item});
    return out;
}

}  // namespace DockLayout
