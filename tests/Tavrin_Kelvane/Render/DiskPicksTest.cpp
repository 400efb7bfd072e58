// The picks and demo records of the disk and fan pictures: which app the uninstaller
// shows (and how few apps it looks into), the filters, and fans shown as forced.

#include "Tavrin_Kelvane/Render/DemoRecords.hpp"
#include "Tavrin_Kelvane/Render/DiskPicks.hpp"

#include <gtest/gtest.h>

namespace diskPicksTest {
namespace {

using Render::AppLeftovers;

// Idle unless told otherwise, with the few fields these tests need.
Uninstall::App app(const std::string& name, bool running = false) {
    Uninstall::App a;
    a.name = name;
    a.path = "/opt/" + name;
    a.running = running;
    return a;
}

// Only the paths differ from one to the next. The tests look at how many there are.
std::vector<Uninstall::Leftover> leftovers(std::size_t count) {
    std::vector<Uninstall::Leftover> found(count);
    for (std::size_t i = 0; i < count; ++i) found[i].path = "/home/owner/.cache/item" + std::to_string(i);
    return found;
}

// An app with more than two leftovers ends the search. If none has that many, all were searched
// and the one with the most is shown.
TEST(DiskPicks, TheUninstallerShowsTheFirstAppWithMoreThanTwoLeftoversAndLooksNoFurther) {
    struct Case {
        const char* what;
        std::vector<std::size_t> counts;  // leftovers of the apps "a0", "a1", … in order
        std::optional<std::string> shown;
        std::size_t looked;  // apps whose leftovers were searched
    };
    // In the first case a0 has 1 and a1 has 3, so the search stops after two apps and the 5 of a2
    // is never seen. In the third, a0 and a2 both have 2, which is not above two, so all three are
    // searched and a0 wins as the earlier.
    const Case cases[] = {
        {"the first with three", {1, 3, 5}, "a1", 2},
        {"none above two: the most", {1, 2, 0}, "a1", 3},
        {"a tie: the earlier", {2, 1, 2}, "a0", 3},
        {"none with any: the first", {0, 0}, "a0", 2},
        {"no idle app", {}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Uninstall::App> idle;
        for (std::size_t i = 0; i < c.counts.size(); ++i) idle.push_back(app("a" + std::to_string(i)));
        std::vector<std::string> asked;
        // The name is noted first, so asked.size() - 1 is the index of the app being searched.
        // That holds as long as the apps are asked in order and once each.
        const std::optional<AppLeftovers> shown = Render::uninstallDemoApp(idle, [&](const Uninstall::App& a) {
            asked.push_back(a.name);
            return leftovers(c.counts[asked.size() - 1]);
        });
        EXPECT_EQ(asked.size(), c.looked);
        ASSERT_EQ(shown.has_value(), c.shown.has_value());
        // With no idle app both optionals are empty and there is no pair to look into.
        if (!shown) continue;
        EXPECT_EQ(shown->first.name, *c.shown);
        // Reads the index back from the name, "a1" giving 1, which works for up to ten apps. The
        // leftovers handed back must be those of the app shown, not of the last one searched.
        const std::size_t index = static_cast<std::size_t>(shown->first.name[1] - '0');
        EXPECT_EQ(shown->second.size(), c.counts[index]);
    }
}

TEST(DiskPicks, MostLeftoversKeepsTheEarlierOfEqualCounts) {
    EXPECT_FALSE(Render::mostLeftovers({}).has_value());
    // The smaller count at the end must not replace the first, and neither may the equal one in
    // the middle.
    const std::vector<AppLeftovers> pairs{{app("first"), leftovers(3)}, {app("second"), leftovers(3)},
                                          {app("small"), leftovers(1)}};
    EXPECT_EQ(Render::mostLeftovers(pairs)->first.name, "first");
    // The other direction: a later app with strictly more leftovers, 4 against 1, does take over.
    const std::vector<AppLeftovers> later{{app("few"), leftovers(1)}, {app("many"), leftovers(4)}};
    EXPECT_EQ(Render::mostLeftovers(later)->first.name, "many");
}

TEST(DiskPicks, FiltersKeepTheOrderOfWhatTheyKeep) {
    // Idle and running apps alternate, so a filter that kept a leading or trailing run would fail.
    const std::vector<Uninstall::App> apps{app("a"), app("b", true), app("c"), app("d", true)};
    std::vector<std::string> idle;
    for (const Uninstall::App& a : Render::notRunning(apps)) idle.push_back(a.name);
    EXPECT_EQ(idle, (std::vector<std::string>{"a", "c"}));

    std::vector<DiskUsage::Advice> advice(4);
    const DiskUsage::Safety safeties[] = {DiskUsage::Safety::review, DiskUsage::Safety::safe, DiskUsage::Safety::keep,
                                          DiskUsage::Safety::safe};
    for (std::size_t i = 0; i < advice.size(); ++i) {
        advice[i].kind.safety = safeties[i];
        // The sizes mark the places: the safe entries are at 1 and 3, so 2000 and 4000 must come
        // out, in that order.
        advice[i].bytes = static_cast<std::int64_t>(i + 1) * 1000;
    }
    EXPECT_EQ(Render::adviceBytes(Render::safeAdvice(advice)), (std::vector<std::int64_t>{2000, 4000}));
    EXPECT_TRUE(Render::safeAdvice({}).empty());
}

TEST(DemoRecords, ForcedFansRunByHandAtTheForcedSpeedWithTheirRangesKept) {
    EXPECT_TRUE(Render::demoForcedFans({}).empty());
    // The ids are 0 and 3, so an id made from the position would be noticed. One fan has no target
    // and the other has 2000, and both must end with the forced one.
    const std::vector<FanInfo> fans{FanInfo(0, 2400, 1200, 5700, std::nullopt, false),
                                    FanInfo(3, 1800, 1000, 6000, 2000.0, false)};
    const std::vector<FanInfo> forced = Render::demoForcedFans(fans);
    ASSERT_EQ(forced.size(), 2u);
    for (std::size_t i = 0; i < forced.size(); ++i) {
        EXPECT_EQ(forced[i].id, fans[i].id);
        EXPECT_EQ(forced[i].minRPM, fans[i].minRPM);
        EXPECT_EQ(forced[i].maxRPM, fans[i].maxRPM);
        // The forced 4000 lies inside both ranges, 1200 to 5700 and 1000 to 6000, so the ranges
        // can stay as they are.
        EXPECT_EQ(forced[i].rpm, 4000.0);
        EXPECT_EQ(forced[i].targetRPM, 4000.0);
        EXPECT_TRUE(forced[i].manual);
    }
}

TEST(DiskPicks, TheProposedCleanupNamesTheFirstTwoRecommendedItemsOrFewer) {
    // Builds items from pairs of id and recommended flag. The other fields keep their defaults.
    const auto items = [](std::initializer_list<std::pair<const char*, bool>> list) {
        std::vector<Cleanup::Item> made;
        for (const auto& [id, recommended] : list) {
            made.emplace_back();
            made.back().id = id;
            made.back().recommended = recommended;
        }
        return made;
    };
    using Ids = std::vector<std::string>;
    // "logs" is passed over though it comes first, and "derived" is left out as the third
    // recommended item.
    EXPECT_EQ(Render::proposedCleanup(items({{"logs", false}, {"npm", true}, {"pip", true}, {"derived", true}})),
              (Ids{"npm", "pip"}));
    EXPECT_EQ(Render::proposedCleanup(items({{"logs", false}, {"npm", true}})), (Ids{"npm"}));
    EXPECT_EQ(Render::proposedCleanup(items({{"logs", false}})), Ids{});
}

TEST(DemoRecords, ItemIDsInTheirOrder) {
    // The ids are not in alphabetical order, so a sorted result would fail.
    std::vector<Cleanup::Item> items(3);
    items[0].id = "npm";
    items[1].id = "derived";
    items[2].id = "pip";
    EXPECT_EQ(Render::demoItemIDs(items), (std::vector<std::string>{"npm", "derived", "pip"}));
    // An empty span over a list that has items must give no ids.
    EXPECT_TRUE(Render::demoItemIDs(std::span(items).first(0)).empty());
}

}  // namespace
}  // namespace diskPicksTest
