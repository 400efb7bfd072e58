/*
 * Checks three separate parts: a countdown timer, the place at the top of a screen where a panel
 * hangs, and the reading of saved VPN drops. Timer and place are computed from values passed in,
 * with no clock or real screen involved. The drops are read from a file in a temporary folder, and
 * there one bad entry must empty the whole result.
 */
#include "VantorCore/Companion/NotchPlace.hpp"
#include "VantorCore/Companion/NotchTimer.hpp"
#include "VantorCore/Companion/VPNDrops.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace notchTimerPlaceDropsTest {
namespace {

// Offsets count from one fixed moment, so `at(1500)` is 25 minutes after `at(0)`.
Date at(double seconds) { return Clock::fromSecondsSince1970(1'800'000'000 + seconds); }

TEST(NotchTimer, CountsDownAndFollowsFocusWithRest) {
    const NotchTimer timer = NotchTimer::started(NotchTimer::Kind::focus, 25, at(0));
    EXPECT_EQ(timer.ends, at(1500));
    EXPECT_EQ(timer.minutes, 25);
    struct Case {
        double now, left;
        std::int64_t minutes;
        bool over;
    } cases[] = {{1410, 90, 2, false}, {1499, 1, 1, false}, {1500, 0, 0, true}, {1530, -30, 0, true}};
    for (const Case& c : cases) {
        EXPECT_NEAR(timer.left(at(c.now)), c.left, 1e-6) << c.now;
        EXPECT_EQ(timer.minutesLeft(at(c.now)), c.minutes) << c.now;
        EXPECT_EQ(timer.over(at(c.now)), c.over) << c.now;
    }
    // Focus is followed by a rest of 5 minutes, ending 300 seconds later at 1800. Rest and plain
    // timers have no successor, so the chain stops there.
    const std::optional<NotchTimer> rest = timer.next(at(1500));
    ASSERT_TRUE(rest);
    EXPECT_EQ(*rest, (NotchTimer{NotchTimer::Kind::rest, at(1800), 5}));
    EXPECT_FALSE(rest->next(at(1800)));
    EXPECT_FALSE(NotchTimer::started(NotchTimer::Kind::plain, 1, at(0)).next(at(60)));

    const std::optional<std::string> text = Json::toJson(timer, Json::Form::queue);
    ASSERT_TRUE(text);
    EXPECT_EQ(Json::fromJson<NotchTimer>(*text, Json::Form::queue), timer);
    // An unknown kind or a missing field refuses the timer as a whole; no default is filled in.
    EXPECT_FALSE(Json::fromJson<NotchTimer>(R"({"kind":"nap","ends":1,"minutes":1})", Json::Form::queue));
    EXPECT_FALSE(Json::fromJson<NotchTimer>(R"({"kind":"rest","ends":1})", Json::Form::queue));
}

TEST(NotchPlace, NotchOrPillAndHangingWindows) {
    // The notch is the gap between the two side areas: it starts at 660 and is 852 - 660 = 192
    // wide, which puts its centre at 660 + 96 = 756. Y grows upwards, so the top edge is 982.
    const ScreenRect frame{0, 0, 1512, 982}, visible{0, 0, 1512, 950};
    const NotchPlace notch = NotchPlace::on(frame, visible, 32, ScreenRect{0, 950, 660, 32}, ScreenRect{852, 950, 660, 32});
    ASSERT_TRUE(notch.notch);
    EXPECT_EQ(*notch.notch, (ScreenRect{660, 950, 192, 32}));
    EXPECT_EQ(notch.centre, 756);
    EXPECT_EQ(notch.top, 982);
    EXPECT_EQ(notch.height, 32);

    // Without a notch the place is centred on the screen, 1512 / 2 = 756, and sits 4 below the top
    // of the visible area, 950 - 4 = 946.
    const NotchPlace pill{std::nullopt, 756, 946, 26};
    struct Case {
        const char* name;
        double safeTop;
        std::optional<ScreenRect> left, right;
    } pills[] = {
        {"no safe area", 0, ScreenRect{0, 950, 660, 32}, ScreenRect{852, 950, 660, 32}},
        {"one side only", 32, ScreenRect{0, 950, 660, 32}, std::nullopt},
        {"sides touch", 32, ScreenRect{0, 950, 660, 32}, ScreenRect{660, 950, 660, 32}},
    };
    for (const Case& c : pills) EXPECT_EQ(NotchPlace::on(frame, visible, c.safeTop, c.left, c.right), pill) << c.name;

    // The window hangs down from `top`, so its y is 500 - 40 = 460. Its x is rounded to a whole
    // number: 100.5 - 25 = 75.5 becomes 76, and 75.25 becomes 75.
    EXPECT_EQ((NotchPlace{std::nullopt, 100.5, 500, 26}.frame(50, 40)), (ScreenRect{76, 460, 50, 40}));
    EXPECT_EQ((NotchPlace{std::nullopt, 100.25, 500, 26}.frame(50, 40)), (ScreenRect{75, 460, 50, 40}));
}

TEST(VPNDrops, ReadsAWholeFileInItsOrderOrNothing) {
    TestFolder folder;
    const auto file = folder / "vpn-drops.json";
    EXPECT_TRUE(VPNDrops::load(file).empty());
    const std::string good = R"([{"name":"Work","date":700000000.5,"lasted":60,"cause":"sleep","recentBytes":10,"sameLength":0},)"
                             R"({"name":"Home","date":800000000,"lasted":5,"cause":"quiet","recentBytes":0,"sameLength":2}])";
    // The temporary stream closes at the end of this statement, so the text is on file before
    // `load` reads it.
    std::ofstream(file) << good;
    const std::vector<VPNDrop> drops = VPNDrops::load(file);
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0].name, "Work");
    // Dates in the file are seconds since the reference date, not since 1970, and their fraction
    // is kept.
    EXPECT_EQ(Clock::secondsSinceReference(drops[0].date), 700000000.5);
    EXPECT_EQ(drops[1].cause, VPNDrop::Cause::quiet);
    // The last text is the good list with its closing bracket cut off and a third entry of unknown
    // cause added. Its two valid entries are lost too, since a list is taken whole or not at all.
    for (const std::string& bad :
         {std::string(""), std::string("{}"),
          std::string(R"([{"name":"Work","date":"2024-01-01T00:00:00Z","lasted":60,"cause":"sleep","recentBytes":10,"sameLength":0}])"),
          good.substr(0, good.size() - 1) + R"(,{"name":"X","date":1,"lasted":1,"cause":"bored","recentBytes":0,"sameLength":0}])"}) {
        std::ofstream(file, std::ios::trunc) << bad;
        EXPECT_TRUE(VPNDrops::load(file).empty()) << bad;
    }
}

}  // namespace
}  // namespace notchTimerPlaceDropsTest
