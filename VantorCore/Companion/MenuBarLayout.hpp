#pragma once
// The layout rules of the menu-bar companion app, which keeps menu-bar icons in three
// sections (shown, hidden, always hidden) behind two dividers. Pure computations over
// positions and frames in points that the caller reads from the screen.

#include "VantorCore/Companion/ScreenRect.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace MenuBarLayout {

struct Icon {
    std::string app;
    std::optional<std::string> bundleID;
    std::int32_t pid = 0;
    std::string title;
    ScreenRect frame;
    std::int64_t ordinal = 0;

    friend bool operator==(const Icon&, const Icon&) = default;

    // Identity across readings: the bundle id when there is one (also an empty one), else
    // the app's name, then "#" and the ordinal.
    std::string key() const;
    // The text shown: the app alone, or "app — title" when the title says more.
    std::string name() const;
};

enum class Section { shown, hidden, alwaysHidden };
enum class Fit { done, wider, narrower };

// A layout: for each icon key, its section.
using Layout = std::map<std::string, Section>;

std::string_view sectionWord(Section section);
std::optional<Section> sectionNamed(std::string_view word);

// The left end of the free part of the menu bar: right of the menus and of the notch.
double leftLimit(double menusEnd, std::optional<double> notchEnd);
// The width a divider needs to reach from its right edge to the left limit and a margin.
double hidingWidth(double dividerMaxX, double leftLimit, double margin, double minimum);
// The section an icon's middle lies in; a middle exactly on a divider is right of it.
Section section(const ScreenRect& frame, std::optional<double> hiddenDividerX, std::optional<double> alwaysDividerX);
// Where to drop an icon to put it into a section; none for always hidden without its divider.
std::optional<double> dropX(Section into, const ScreenRect& toggle, const ScreenRect& hiddenDivider,
                            const std::optional<ScreenRect>& alwaysDivider);
// The icons in both layouts whose section differs, with the wanted section, by key.
std::vector<std::pair<std::string, Section>> moves(const Layout& current, const Layout& to);
// How a new reading compares with the one before a divider was resized.
Fit check(const std::vector<Icon>& now, const std::vector<Icon>& before, double coveredFrom);

}  // namespace MenuBarLayout

namespace MenuBarHover {

// Where hovering over the menu bar starts to count.
double start(const ScreenRect& screen, std::optional<double> notchRight, const std::optional<ScreenRect>& toggle,
             const std::optional<ScreenRect>& toggleScreen);
// Whether a pointer at `x` counts as hovering; over the occupied range only where the toggle is.
bool counts(double x, double start, const std::optional<std::pair<double, double>>& occupied,
            const std::optional<ScreenRect>& toggle);

}  // namespace MenuBarHover

template <> struct std::hash<MenuBarLayout::Icon> {
    std::size_t operator()(const MenuBarLayout::Icon& icon) const noexcept;
};
