/*
 * Checks the geometry and index arithmetic behind window placement, the window switcher and the
 * dock. The functions take plain numbers and return plain values, so the cases are tables of input
 * and expected result with no screen or window involved. Particular attention goes to the limits:
 * rounding of halves, the last pixel that still counts as an edge, wrap-around with huge numbers,
 * and panels that do not fit. Zone and edge names are tested as well, because they are stored as
 * text and must read back to the same value.
 */
#include "VantorCore/Companion/DockLayout.hpp"
#include "VantorCore/Companion/WindowSwitcherOrder.hpp"
#include "VantorCore/Companion/WindowZone.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace windowZoneTest {
namespace {

// The casts drop any fraction, so a frame left at 666.67 would print 666 and fail against the
// expected 667.
std::string show(const ScreenRect& r) {
    return std::to_string(static_cast<long>(r.x)) + "," + std::to_string(static_cast<long>(r.y)) + "," +
           std::to_string(static_cast<long>(r.width)) + "," + std::to_string(static_cast<long>(r.height));
}

TEST(WindowZone, FramesRoundEachValueHalvesAwayFromZero) {
    const ScreenRect screen{0, 25, 1440, 875}, plain{0, 0, 1000, 800};
    struct Case {
        WindowZone zone;
        ScreenRect area;
        ScreenSize current;
        const char* frame;
    };
    // Position and size are rounded separately, each from its exact value. On a height of 801 the
    // lower half starts at 400.5 and is 400.5 high, giving 401 and 401, which together reach one
    // past the area. Halves go away from zero, so -500.5 becomes -501. The almost-maximized frame
    // takes 90% with 5% on either side: y is 25 + 43.75 = 68.75, hence 69. A centred window larger
    // than the area shrinks to it, and an area with negative sizes is first turned into
    // 0,0,1000,800.
    const std::vector<Case> cases{
        {WindowZone::almostMaximize, screen, {}, "72,69,1296,788"},
        {WindowZone::center, {0, 0, 1440, 900}, {800, 600}, "320,150,800,600"},
        {WindowZone::center, screen, {5000, 5000}, "0,25,1440,875"},
        {WindowZone::rightThird, plain, {}, "667,0,333,800"},
        {WindowZone::leftTwoThirds, plain, {}, "0,0,667,800"},
        {WindowZone::rightTwoThirds, plain, {}, "333,0,667,800"},
        {WindowZone::centerThird, plain, {}, "333,0,333,800"},
        {WindowZone::bottomRight, plain, {}, "500,400,500,400"},
        {WindowZone::bottomHalf, {0, 0, 1000, 801}, {}, "0,401,1000,401"},
        {WindowZone::leftHalf, {0, 0, 1001, 10}, {}, "0,0,501,10"},
        {WindowZone::rightHalf, {0, 0, 1001, 10}, {}, "501,0,501,10"},
        {WindowZone::rightHalf, {-1001, 0, 1001, 10}, {}, "-501,0,501,10"},
        {WindowZone::maximize, {1000, 800, -1000, -800}, {}, "0,0,1000,800"},
    };
    for (const auto& c : cases) EXPECT_EQ(show(WindowZones::frame(c.zone, c.area, c.current)), c.frame) << rawValue(c.zone);
}

TEST(WindowZone, SnapZoneAtEdgesAndCorners) {
    const ScreenRect screen{0, 0, 1440, 900};
    struct Case {
        ScreenPoint pointer;
        std::optional<WindowZone> zone;
    };
    // Called with an edge distance of 6 and a corner distance of 40. Distances run from the last
    // pixel: 1439 - 1433 = 6 snaps, 1432 does not. A pointer may lie one unit outside, so -1 and
    // 1440 still count. A corner needs one edge within 6 and the other within 40: (1420, 893) is 6
    // from the bottom and 19 from the right, while at y 892 neither edge is close enough. The
    // middle of the bottom edge has no zone.
    const std::vector<Case> cases{
        {{0, 0}, WindowZone::topLeft},         {{1439, 450}, WindowZone::rightHalf},
        {{1433, 450}, WindowZone::rightHalf},  {{1432, 450}, std::nullopt},
        {{700, 3}, WindowZone::maximize},      {{700, 897}, std::nullopt},
        {{700, 450}, std::nullopt},            {{-1, 450}, WindowZone::leftHalf},
        {{-2, 450}, std::nullopt},             {{1440, 450}, WindowZone::rightHalf},
        {{1441, 450}, std::nullopt},           {{6, 880}, WindowZone::bottomLeft},
        {{1439, 899}, WindowZone::bottomRight}, {{30, 4}, WindowZone::topLeft},
        {{1410, 6}, WindowZone::topRight},     {{20, 895}, WindowZone::bottomLeft},
        {{1420, 893}, WindowZone::bottomRight}, {{1420, 892}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowZones::snapZone(c.pointer, screen, 6, 40), c.zone) << c.pointer.x << "," << c.pointer.y;
}

TEST(WindowZone, NamesAreExactAndCarryIntoJson) {
    // Guards the list that the loop below walks; a zone missing from it would otherwise go
    // untested.
    ASSERT_EQ(WindowZones::allCases.size(), 16u);
    for (WindowZone zone : WindowZones::allCases) {
        EXPECT_EQ(windowZoneFrom(rawValue(zone)), zone);
        auto text = Json::toJson(zone, Json::Form::store);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, "\"" + std::string(rawValue(zone)) + "\"");
        EXPECT_EQ(Json::fromJson<WindowZone>(*text, Json::Form::store), zone);
    }
    // Matching is case-sensitive in both the plain lookup and the JSON reader, and an unknown name
    // yields no value instead of a default.
    EXPECT_EQ(windowZoneFrom("LeftHalf"), std::nullopt);
    EXPECT_EQ(Json::fromJson<WindowZone>("\"LeftHalf\"", Json::Form::store), std::nullopt);
    EXPECT_EQ(DockLayout::edgeFrom("left"), DockLayout::Edge::left);
    EXPECT_EQ(DockLayout::edgeFrom("top"), std::nullopt);
}

TEST(WindowSwitcherOrder, FirstStepAndColumns) {
    using namespace WindowSwitcherOrder;
    // With a single window both directions stay on index 0. With five, going forward starts at 1,
    // past the first entry, and going backward starts at the last, 4.
    EXPECT_EQ(first(1, false), 0);
    EXPECT_EQ(first(1, true), 0);
    EXPECT_EQ(first(5, true), 4);
    EXPECT_EQ(first(5, false), 1);

    struct Step {
        std::int64_t index, by, count, result;
    };
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    // Results wrap into 0 to count - 1 for negative steps too: 3 - 10 = -7 over 4 gives 1. A count
    // of zero or less gives 0. The largest values must not be added directly, as the sum would
    // overflow: big ends in 7, so over 10 it is 7 + 7 = 14, hence 4.
    for (const auto& s : {Step{0, -1, 5, 4}, Step{4, 1, 5, 0}, Step{3, -10, 4, 1}, Step{2, 13, 5, 0},
                          Step{7, 3, 0, 0}, Step{7, 3, -2, 0}, Step{big, big, 10, 4}, Step{-big, -2, 7, 5}})
        EXPECT_EQ(step(s.index, s.by, s.count), s.result) << s.index << " by " << s.by << " over " << s.count;

    // Indexed by count. The values fit the square root of twice the count, rounded up, but no more
    // than the count and at least 1: for 9, the root of 18 is 4.24, giving 5; for 1 the cap turns
    // 2 into 1.
    const std::vector<std::int64_t> expected{1, 1, 2, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6};
    for (std::int64_t count = 0; count < static_cast<std::int64_t>(expected.size()); ++count)
        EXPECT_EQ(columns(count, 100), expected[static_cast<std::size_t>(count)]) << count;
    // The second argument is an upper limit: 100 windows would want 15 columns but get 6. A limit
    // of zero or below still leaves one column.
    EXPECT_EQ(columns(100, 6), 6);
    EXPECT_EQ(columns(3, 2), 2);
    EXPECT_EQ(columns(5, 0), 1);
    EXPECT_EQ(columns(5, -3), 1);
    EXPECT_EQ(columns(std::int64_t{1} << 60, big), 1518500250);
}

TEST(DockLayout, NearTheEdgeAndPanelPlaces) {
    using DockLayout::Edge;
    const ScreenRect screen{0, 0, 1440, 900};
    // Just the coordinate across the edge matters, so x 5000 is fine for the bottom and a point
    // beyond the left edge is near it. The limit itself counts: 900 - 4 = 896 is near, 895 is not.
    EXPECT_TRUE(DockLayout::isNear({5000, 896}, screen, Edge::bottom, 4));
    EXPECT_FALSE(DockLayout::isNear({10, 895}, screen, Edge::bottom, 4));
    EXPECT_TRUE(DockLayout::isNear({-30, -500}, screen, Edge::left, 2));
    EXPECT_FALSE(DockLayout::isNear({1435, 10}, screen, Edge::right, 4));
    EXPECT_TRUE(DockLayout::isNear({1436, 10}, screen, Edge::right, 4));

    struct Case {
        const char* what;
        ScreenSize size;
        ScreenRect item;
        Edge edge;
        ScreenPoint origin;
    };
    const ScreenRect area{0, 0, 1440, 900};
    // The panel is centred on the item and kept 8 away from it: x is 720 - 100 = 620 and y is 400
    // + 40 + 8 = 448. It is then pushed into the area, so 898 becomes 900 - 100 - 8 = 792. If the
    // panel is too large, the upper limit wins over the lower one: 1440 - 2000 - 8 = -568.
    const std::vector<Case> cases{
        {"bottom, centred", {200, 100}, {700, 400, 40, 40}, Edge::bottom, {620, 448}},
        {"bottom, near the left side", {200, 100}, {10, 400, 40, 40}, Edge::bottom, {8, 448}},
        {"bottom, pushed up from the maximum side", {200, 100}, {700, 850, 40, 40}, Edge::bottom, {620, 792}},
        {"left", {300, 200}, {0, 10, 40, 40}, Edge::left, {48, 0}},
        {"right", {300, 200}, {1400, 500, 40, 40}, Edge::right, {1092, 420}},
        {"too large for the area", {2000, 1000}, {700, 400, 40, 40}, Edge::bottom, {-568, -108}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DockLayout::panelOrigin(c.size, c.item, area, c.edge, 8), c.origin) << c.what;
}

TEST(DockLayout, NumbersTheFirstNineApps) {
    struct Item {
        std::string name;
        bool app;
        bool operator==(const Item&) const = default;
    };
    // Records the calls to the predicate, so the test can see which items were asked about and in
    // what order.
    std::vector<std::string> asked;
    auto isApp = [&](const Item& i) {
        asked.push_back(i.name);
        return i.app;
    };
    const std::vector<Item> mixed{{"a", true}, {"folder", false}, {"b", true}};
    auto pairs = DockLayout::numbered(mixed, isApp);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].number, 1);
    // Numbers count apps, not positions: b is third in the list but gets 2 because the folder is
    // skipped.
    EXPECT_EQ(pairs[1].number, 2);
    EXPECT_EQ(pairs[1].item.name, "b");
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "folder", "b"}));

    std::vector<Item> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back({std::to_string(i), true});
    // Without this the three names from the first call would make the later count 15.
    asked.clear();
    pairs = DockLayout::numbered(twelve, isApp);
    ASSERT_EQ(pairs.size(), 9u);
    EXPECT_EQ(pairs.back().number, 9);
    EXPECT_EQ(pairs.back().item.name, "8");
    // Numbering stops at nine, yet the predicate is still asked about all twelve items.
    EXPECT_EQ(asked.size(), 12u);
    EXPECT_TRUE(DockLayout::numbered(std::vector<Item>{}, isApp).empty());
}

}  // namespace
}  // namespace windowZoneTest
