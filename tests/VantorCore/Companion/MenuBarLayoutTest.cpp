/*
 * Pins the arithmetic that sorts menu bar icons into sections by their horizontal position, and
 * the rules for moving them and for reacting to the pointer. Icons are matched between two
 * readings or layouts by key, so the key format checked first underlies the later tests. The rest
 * are plain functions of coordinates, tested on both sides of each boundary.
 */
#include "VantorCore/Companion/MenuBarLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace menuBarLayoutTest {
namespace {

using namespace MenuBarLayout;

Icon icon(std::string app, std::optional<std::string> bundle, std::int64_t ordinal, double x, double width = 20,
          std::string title = "") {
    return Icon{std::move(app), std::move(bundle), 1, std::move(title), ScreenRect{x, 0, width, 22}, ordinal};
}

TEST(MenuBarLayout, IconKeysAndNames) {
    // The app name stands in only when the bundle id is absent; the ordinal is appended unchanged,
    // even when negative.
    EXPECT_EQ(icon("Clock", std::nullopt, 2, 0).key(), "Clock#2");
    EXPECT_EQ(icon("Clock", std::string(""), 0, 0).key(), "#0");
    EXPECT_EQ(icon("Clock", std::string("com.x.clock"), -1, 0).key(), "com.x.clock#-1");
    // The title is added only when it says something the app name does not.
    EXPECT_EQ(icon("Clock", {}, 0, 0, 20, "").name(), "Clock");
    EXPECT_EQ(icon("Clock", {}, 0, 0, 20, "Clock").name(), "Clock");
    EXPECT_EQ(icon("Clock", {}, 0, 0, 20, "Alarm").name(), "Clock — Alarm");
    // Both frames cover 10 to 30, one measured from its left edge and one from its right. Equal
    // icons must also hash alike, or a hashed container could hold the same icon twice.
    Icon a = icon("A", {}, 0, 10, 20), b = icon("A", {}, 0, 30, -20);
    EXPECT_EQ(a.frame, b.frame) << "a frame with a negative width covers the same area";
    EXPECT_EQ(std::hash<Icon>()(a), std::hash<Icon>()(b));
    EXPECT_EQ(sectionNamed("alwaysHidden"), Section::alwaysHidden);
    EXPECT_EQ(sectionNamed("Hidden"), std::nullopt);
}

TEST(MenuBarLayout, LimitsWidthsSectionsAndDrops) {
    // The larger of the two limits wins, and the result does not fall below 0.
    EXPECT_EQ(leftLimit(-5, std::nullopt), 0);
    EXPECT_EQ(leftLimit(300, 250.0), 300);
    EXPECT_EQ(leftLimit(200, 250.0), 250);
    // 500 - 300 + 10 gives 210. In the next call 500 - 600 + 10 is -90, so the minimum of 50
    // applies.
    EXPECT_EQ(hidingWidth(500, 300, 10, 50), 210);
    EXPECT_EQ(hidingWidth(500, 600, 10, 50), 50);

    const ScreenRect frame{90, 0, 20, 22};  // middle 100
    // An icon is left of a divider only when its middle is strictly smaller: 100 against 100 is
    // still shown, 100 against 100.5 is hidden. The always-hidden divider takes precedence, so
    // with dividers at 50 and 100.5 the icon is always hidden although it lies right of the other
    // one.
    struct Case {
        std::optional<double> hidden, always;
        Section section;
    } cases[] = {{{}, {}, Section::shown},           {100.0, {}, Section::shown},
                 {100.5, {}, Section::hidden},       {50.0, 100.5, Section::alwaysHidden},
                 {{}, 100.0, Section::shown},        {200.0, 150.0, Section::alwaysHidden}};
    for (const Case& c : cases)
        EXPECT_EQ(section(frame, c.hidden, c.always), c.section) << c.hidden.value_or(-1) << " " << c.always.value_or(-1);

    const ScreenRect toggle{400, 0, 20, 22}, hidden{300, 0, 10, 22}, always{200, 0, 10, 22};
    // Shown icons land 2 points past the toggle's right edge, 400 + 20 + 2; the other sections
    // land 2 points left of their divider. Without an always-hidden divider there is no target,
    // rather than a fallback to the hidden one.
    EXPECT_EQ(dropX(Section::shown, toggle, hidden, std::nullopt), 422);
    EXPECT_EQ(dropX(Section::hidden, toggle, hidden, always), 298);
    EXPECT_EQ(dropX(Section::alwaysHidden, toggle, hidden, always), 198);
    EXPECT_EQ(dropX(Section::alwaysHidden, toggle, hidden, std::nullopt), std::nullopt);
}

TEST(MenuBarLayout, MovesListOnlyChangedSharedKeysInKeyOrder) {
    // The two spellings of the accented e look alike but differ in bytes, so they are separate
    // keys and yield no move.
    const Layout current{{"b#0", Section::shown}, {"a#0", Section::hidden}, {"c#0", Section::shown},
                         {"only-current#0", Section::shown}, {"e\u0301#0", Section::shown}};
    const Layout to{{"c#0", Section::alwaysHidden}, {"a#0", Section::shown}, {"b#0", Section::shown},
                    {"only-to#0", Section::hidden}, {"\u00e9#0", Section::hidden}};
    const auto list = moves(current, to);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], std::make_pair(std::string("a#0"), Section::shown));
    EXPECT_EQ(list[1], std::make_pair(std::string("c#0"), Section::alwaysHidden));
    EXPECT_TRUE(moves({}, to).empty());
    EXPECT_EQ(moves(current, to), list);
}

TEST(MenuBarLayout, CheckComparesTwoReadings) {
    const std::vector<Icon> before{icon("A", {}, 0, 100), icon("B", {}, 0, 130)};
    // A shift of 1.5 points does not count as movement, one of 2 does. A spans 102 to 122 after
    // moving: a cover up to 121 asks for a wider item, one up to 118.9 does not. With a repeated
    // key the first icon is compared, so the second A at 500 is not taken for a move.
    struct Case {
        const char* name;
        std::vector<Icon> now;
        std::vector<Icon> before;
        double coveredFrom;
        Fit fit;
    } cases[] = {
        {"nothing moved", {icon("A", {}, 0, 101.5), icon("B", {}, 0, 130)}, before, 0, Fit::narrower},
        {"moved by two", {icon("A", {}, 0, 102), icon("B", {}, 0, 130)}, before, 0, Fit::done},
        {"one missing", {icon("A", {}, 0, 100)}, before, 0, Fit::done},
        {"covered edge", {icon("A", {}, 0, 102), icon("B", {}, 0, 130)}, before, 121, Fit::wider},
        {"right of cover", {icon("A", {}, 0, 102), icon("B", {}, 0, 130)}, before, 118.9, Fit::done},
        {"empty before", {icon("A", {}, 0, 100)}, {}, 0, Fit::done},
        {"empty now", {}, before, 1000, Fit::done},
        {"first of a shared key counts", {icon("A", {}, 0, 100), icon("A", {}, 0, 500), icon("B", {}, 0, 130)}, before, 0,
         Fit::narrower},
    };
    for (const Case& c : cases) EXPECT_EQ(check(c.now, c.before, c.coveredFrom), c.fit) << c.name;
}

TEST(MenuBarHover, StartAndCounts) {
    const ScreenRect screen{0, 0, 1000, 800};
    EXPECT_EQ(MenuBarHover::start(screen, 700.0, ScreenRect{900, 0, 20, 22}, screen), 700);
    EXPECT_EQ(MenuBarHover::start(screen, {}, std::nullopt, screen), 500);
    // Works out to 876, which is 24 points left of the toggle. For the toggle at 100 the same sum
    // gives 76, so the middle of the screen takes over.
    EXPECT_EQ(MenuBarHover::start(screen, {}, ScreenRect{900, 0, 20, 22}, screen), 1000 - (1000 - 900 + 24));
    EXPECT_EQ(MenuBarHover::start(screen, {}, ScreenRect{100, 0, 20, 22}, screen), 500) << "a toggle far left";

    const std::optional<std::pair<double, double>> occupied{{600, 800}};
    const ScreenRect toggle{700, 0, 20, 22};
    // The start is inclusive, and both ends of the occupied span are blocked. The toggle reopens
    // its own width inside that span, 700 to 720, but does nothing for the rest of it.
    struct Case {
        double x;
        std::optional<std::pair<double, double>> occupied;
        std::optional<ScreenRect> toggle;
        bool counts;
    } cases[] = {
        {500, {}, {}, true},          {499.9, {}, {}, false},      {600, occupied, {}, false},
        {800, occupied, {}, false},   {850, occupied, {}, true},   {700, occupied, toggle, true},
        {720, occupied, toggle, true}, {650, occupied, toggle, false},
        {650, occupied, ScreenRect{900, 0, 20, 22}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(MenuBarHover::counts(c.x, 500, c.occupied, c.toggle), c.counts) << c.x;
    // Ordered comparisons with NaN are false, so a test that merely rejected x < start would let
    // this value through.
    EXPECT_FALSE(MenuBarHover::counts(std::nan(""), 500, {}, {}));
}

}  // namespace
}  // namespace menuBarLayoutTest
