/*
 * Sorts menu-bar icons into sections by comparing the middle of each frame with the divider
 * positions, and works out the numbers for moving icons and sizing dividers. Icon::key() ties the
 * parts together: layouts are keyed by it in moves(), and check() matches two readings by it. The
 * hover rules stand apart: start() computes a limit of the kind counts() takes. Nothing here keeps
 * state between calls.
 */
#include "VantorCore/Companion/MenuBarLayout.hpp"

#include "VantorCore/Text/CanonicalText.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace MenuBarLayout {

std::string Icon::key() const { return bundleID.value_or(app) + "#" + std::to_string(ordinal); }

std::string Icon::name() const { return title.empty() || title == app ? app : app + " \u2014 " + title; }

// These words are also the stored JSON form, so changing one makes layouts stored with it
// unreadable.
std::string_view sectionWord(Section section) {
    switch (section) {
    case Section::shown: return "shown";
    case Section::hidden: return "hidden";
    case Section::alwaysHidden: return "alwaysHidden";
    }
    return "shown";
}

std::optional<Section> sectionNamed(std::string_view word) {
    for (Section s : {Section::shown, Section::hidden, Section::alwaysHidden})
        if (sectionWord(s) == word) return s;
    return std::nullopt;
}

double leftLimit(double menusEnd, std::optional<double> notchEnd) {
    const double notch = notchEnd.value_or(0);
    return menusEnd <= notch ? notch : menusEnd;
}

double hidingWidth(double dividerMaxX, double leftLimit, double margin, double minimum) {
    // A divider ending at 900 with a limit of 300 and a margin of 20 gets 620.
    const double width = dividerMaxX - leftLimit + margin;
    return minimum <= width ? width : minimum;
}

Section section(const ScreenRect& frame, std::optional<double> hiddenDividerX, std::optional<double> alwaysDividerX) {
    const double middle = frame.midX();
    // Tested first, as an icon left of this divider can be left of the other one too. With
    // dividers at 100 and 300, middles at 50, 200 and 300 give alwaysHidden, hidden and shown.
    if (alwaysDividerX && *alwaysDividerX > middle) return Section::alwaysHidden;
    if (!hiddenDividerX) return Section::shown;
    return *hiddenDividerX > middle ? Section::hidden : Section::shown;
}

std::optional<double> dropX(Section into, const ScreenRect& toggle, const ScreenRect& hiddenDivider,
                            const std::optional<ScreenRect>& alwaysDivider) {
    switch (into) {
    case Section::shown: return toggle.maxX() + 2;
    case Section::hidden: return hiddenDivider.minX() - 2;
    case Section::alwaysHidden:
        if (!alwaysDivider) return std::nullopt;
        return alwaysDivider->minX() - 2;
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, Section>> moves(const Layout& current, const Layout& to) {
    std::vector<std::pair<std::string, Section>> out;
    for (const auto& [key, wanted] : to) {
        const auto found = current.find(key);
        // Icons missing from the current layout are skipped, as there is nothing to move.
        if (found != current.end() && found->second != wanted) out.emplace_back(key, wanted);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return Text::canonicallyLess(a.first, b.first); });
    return out;
}

Fit check(const std::vector<Icon>& now, const std::vector<Icon>& before, double coveredFrom) {
    std::map<std::string, double> left;
    for (const Icon& icon : now) left.emplace(icon.key(), icon.frame.minX());
    // Without this test an empty earlier reading would count as all icons standing still.
    if (!before.empty()) {
        bool allStill = true;
        for (const Icon& icon : before) {
            const auto found = left.find(icon.key());
            // A vanished icon or a shift of 2 points or more counts as movement; only when every
            // earlier icon stayed put is the answer narrower.
            if (found == left.end() || !(std::fabs(found->second - icon.frame.minX()) < 2)) {
                allStill = false;
                break;
            }
        }
        if (allStill) return Fit::narrower;
    }
    // With coveredFrom at 500, an icon whose right edge is at 501 asks for wider, and one at 502
    // doesn't.
    for (const Icon& icon : now)
        if (icon.frame.maxX() <= coveredFrom + 1) return Fit::wider;
    return Fit::done;
}

}  // namespace MenuBarLayout

namespace MenuBarHover {

double start(const ScreenRect& screen, std::optional<double> notchRight, const std::optional<ScreenRect>& toggle,
             const std::optional<ScreenRect>& toggleScreen) {
    if (notchRight) return *notchRight;
    if (!toggle || !toggleScreen) return screen.midX();
    // Carries the toggle's distance from the right edge over to this screen, plus 24 points, but
    // stops at the middle. A toggle at 1300 on a screen ending at 1440 gives 164, so 1756 on a
    // screen from 0 to 1920.
    const double distance = toggleScreen->maxX() - toggle->minX() + 24;
    const double candidate = screen.maxX() - distance;
    return screen.midX() <= candidate ? candidate : screen.midX();
}

bool counts(double x, double start, const std::optional<std::pair<double, double>>& occupied,
            const std::optional<ScreenRect>& toggle) {
    if (!(x >= start)) return false;
    if (!occupied || x < occupied->first || x > occupied->second) return true;
    if (!toggle) return false;
    if (toggle->maxX() < occupied->first || toggle->minX() > occupied->second) return false;
    return x >= toggle->minX() && x <= toggle->maxX();
}

}  // namespace MenuBarHover

std::size_t std::hash<MenuBarLayout::Icon>::operator()(const MenuBarLayout::Icon& icon) const noexcept {
    // Equal icons must hash alike. The frame goes in by its standardized values, and has_value()
    // tells a missing bundle id from a present one.
    const ScreenRect f = icon.frame.standardized();
    std::size_t seed = std::hash<std::string>()(icon.app);
    for (std::size_t part : {std::hash<std::string>()(icon.bundleID.value_or(std::string(1, '\0'))),
                             std::hash<bool>()(icon.bundleID.has_value()), std::hash<std::int32_t>()(icon.pid),
                             std::hash<std::string>()(icon.title), std::hash<double>()(f.x), std::hash<double>()(f.y),
                             std::hash<double>()(f.width), std::hash<double>()(f.height),
                             std::hash<std::int64_t>()(icon.ordinal)})
        seed = seed * 31 + part;
    return seed;
}
