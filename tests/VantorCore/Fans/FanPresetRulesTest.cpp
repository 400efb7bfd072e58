// The pure fan rules: preset speeds and their clamp, the stored settings, the slow-down
// ramp, the roster that rides out missing readings, and the heat rule's hysteresis.

#include "VantorCore/Fans/FanRamp.hpp"
#include "VantorCore/Fans/FanRoster.hpp"
#include "VantorCore/Fans/FanSettings.hpp"
#include "VantorCore/Fans/HeatRule.hpp"

#include "Platform/UserDefaults.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace fanPresetRulesTest {
namespace {

TEST(FanPresetRules, PresetSpeedsStayWithinTheBoostShareAndTheFansRange) {
    // Boost is the minimum plus a share of the range, with the share held between 30 and 90 %: 10
    // counts as 30 and gives 1200 + 1350 = 2550, 95 counts as 90 and gives 5250. A maximum below
    // the minimum yields the minimum. Automatic and hot have no speed at all, which is not the
    // same as the 0 that max gives for an unknown range.
    const struct {
        FanPreset preset;
        double min, max, percent;
        std::optional<double> speed;
    } cases[] = {
        {FanPreset::boost, 1200, 5700, 60, 3900},   {FanPreset::boost, 1200, 5700, 10, 2550},
        {FanPreset::boost, 1200, 5700, 95, 5250},   {FanPreset::boost, 0, 5000, 60, 3000},
        {FanPreset::max, 0, 0, 60, 0},              {FanPreset::max, 1200, 1000, 60, 1200},
        {FanPreset::boost, 1200, 1000, 60, 1200},   {FanPreset::max, 1200, 5700, 60, 5700},
        {FanPreset::automatic, 1200, 5700, 60, {}}, {FanPreset::hot, 1200, 5700, 60, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fans::target(c.preset, c.min, c.max, c.percent), c.speed)
            << Fans::rawValue(c.preset) << " " << c.min << "-" << c.max << " " << c.percent;
    }
}

TEST(FanPresetRules, TheHotPresetForcesOnlyWhileHot) {
    FanSettings settings;
    EXPECT_EQ(settings.effective(FanPreset::hot, false), FanPreset::automatic);
    EXPECT_EQ(settings.effective(FanPreset::hot, true), FanPreset::boost);
    EXPECT_EQ(settings.effective(FanPreset::boost, true), FanPreset::boost);
    EXPECT_EQ(settings.effective(FanPreset::max, false), FanPreset::max);
    settings.hotPreset = FanPreset::max;
    EXPECT_EQ(settings.effective(FanPreset::hot, true), FanPreset::max);
    // Neither of these would force a fan while hot, and hot would refer to itself, so both are
    // read as boost.
    for (FanPreset odd : {FanPreset::automatic, FanPreset::hot}) {
        settings.hotPreset = odd;
        EXPECT_EQ(settings.effective(FanPreset::hot, true), FanPreset::boost);
    }
}

TEST(FanPresetRules, StoredSettingsFillMissingKeysAndFallBackWhole) {
    FanSettings seventy;
    seventy.hotCelsius = 70;
    // A missing key takes its default, but one value of the wrong type or an unknown preset name
    // discards the whole text, including a good hotCelsius beside it. Numbers are not limited on
    // reading: a boostPercent of 5 is kept, and only the speed calculation raises it.
    const struct {
        const char* stored;
        FanSettings expected;
    } cases[] = {
        {R"({"hotCelsius":70})", seventy},
        {R"({"hotCelsius":70,"hotPreset":"warm"})", FanSettings{}},
        {R"({"hotCelsius":"70"})", FanSettings{}},
        {R"({"restoreAtLaunch":1})", FanSettings{}},
        {R"([70])", FanSettings{}},
        {"not json", FanSettings{}},
        {R"({"boostPercent":5,"slowDownSeconds":12})", [] { FanSettings s; s.boostPercent = 5; s.slowDownSeconds = 12; return s; }()},
    };
    for (const auto& c : cases) EXPECT_EQ(FanSettings::fromJSON(c.stored), c.expected) << c.stored;

    TestFolder folder;
    std::optional<UserDefaults> defaults = UserDefaults::open("com.plorva.TavrinVantor", folder.path());
    ASSERT_TRUE(defaults);
    EXPECT_EQ(FanSettings::load(*defaults), FanSettings{});
    FanSettings changed;
    changed.boostPercent = 75;
    changed.hotPreset = FanPreset::max;
    changed.restoreAtLaunch = false;
    changed.autoAfterSleep = true;
    changed.slowDownSeconds = 30;
    changed.save(*defaults);
    // A second UserDefaults on the same folder reads what was stored, not what the first object
    // still holds in memory.
    EXPECT_EQ(FanSettings::load(*UserDefaults::open("com.plorva.TavrinVantor", folder.path())), changed);
    // A value of the wrong kind under the key counts as no settings and does not fail.
    defaults->set(FanSettings::key, std::string("a text, not data"));
    EXPECT_EQ(FanSettings::load(*defaults), FanSettings{});
}

TEST(FanPresetRules, RampsOnlySlowFansDownByMoreThanTheSmallestFall) {
    const std::vector<FanInfo> fans = {
        FanInfo(0, 3000, 1200, 5700, std::nullopt, false),  // measured 3000
        FanInfo(1, 3000, 1200, 5700, std::nullopt, false),
        FanInfo(2, 2000, 1200, 5700, 5000.0, true),        // manual: taken from its target
        FanInfo(3, 1500, 1200, 5700, std::nullopt, false),  // would speed up
        FanInfo(4, 3000, 0, 0, std::nullopt, false),        // no range
        FanInfo(5, 3000, 1200, 5700, std::nullopt, false),  // no entry
    };
    // An empty target means automatic and ramps to the fan's minimum, while a fan without an entry
    // is left out. Fan 0 would fall by 200, too little for a ramp; fan 1 falls by 400 and gets
    // one.
    const std::map<int, std::optional<double>> targets = {{0, 2800.0}, {1, 2600.0}, {2, std::nullopt}, {3, 5700.0}, {4, 100.0}};
    EXPECT_FALSE(FanRamp::plan(fans, targets, 0));
    std::optional<FanRamp> ramp = FanRamp::plan(fans, targets, 10);
    ASSERT_TRUE(ramp);
    EXPECT_EQ(ramp->seconds, 10);
    // Fan 2 starts from its target of 5000, not the measured 2000, and goes down to 1200. Its true
    // marks a leg that ends in automatic.
    EXPECT_EQ(ramp->legs, (std::vector<FanRamp::Leg>{{1, 3000, 2600, false}, {2, 5000, 1200, true}}));
    // With no fan to slow down there is no ramp at all, rather than one without legs.
    EXPECT_FALSE(FanRamp::plan(fans, {{0, 2800.0}, {3, 5700.0}}, 10));

    const FanRamp::Leg leg{0, 5700, 1200, true};
    EXPECT_EQ(FanRamp::speed(leg, 0, 10), 5700);
    // Times before the start or past the end are held to the ends of the ramp, so a late step
    // cannot go below the final speed.
    EXPECT_EQ(FanRamp::speed(leg, -1, 10), 5700);
    EXPECT_EQ(FanRamp::speed(leg, 5, 10), 3450);
    EXPECT_EQ(FanRamp::speed(leg, 10, 10), 1200);
    EXPECT_EQ(FanRamp::speed(leg, 25, 10), 1200);
    // The speed is eased, not linear: at a tenth of the time 3 × 0.01 - 2 × 0.001 = 0.028 of the
    // fall is done, where a straight line would have done 0.1.
    EXPECT_NEAR(FanRamp::speed(leg, 1, 10), 5700 - 4500 * 0.028, 1e-9);
}

TEST(FanPresetRules, TheRosterKeepsAFanThroughTwoMissingReadings) {
    FanRoster roster;
    const FanInfo a(0, 1000, 800, 4000, std::nullopt, false), b(1, 2000, 800, 4000, std::nullopt, false);
    const FanInfo faster(1, 2500, 800, 4000, std::nullopt, false);
    auto ids = [](const std::vector<FanInfo>& fans) {
        std::vector<int> out;
        for (const FanInfo& f : fans) out.push_back(f.id);
        return out;
    };
    EXPECT_EQ(ids(roster.merge({b, a})), (std::vector<int>{0, 1}));  // sorted by index
    EXPECT_EQ(roster.merge({a}), (std::vector<FanInfo>{a, b}));       // b kept with its last values
    EXPECT_EQ(ids(roster.merge({a})), (std::vector<int>{0, 1}));
    // Fan 1 had missed two readings and would have gone with a third. Its return starts the count
    // afresh, so the next two misses still list it, with the newer 2500 rpm.
    EXPECT_EQ(ids(roster.merge({a, faster})), (std::vector<int>{0, 1}));  // back: count cleared
    EXPECT_EQ(roster.merge({a}).back(), faster);
    EXPECT_EQ(ids(roster.merge({a})), (std::vector<int>{0, 1}));
    EXPECT_EQ(ids(roster.merge({a})), (std::vector<int>{0}));  // third reading in a row without it
    // Fan 1 is gone by now, and this is the first reading without fan 0, so one fan remains.
    EXPECT_TRUE(roster.merge({}).size() == 1);
}

TEST(FanPresetRules, TheHeatRuleSwitchesOnAtTheThresholdAndOffEightBelow) {
    // With the threshold at 80 the rule turns on at 80 and off at 72. Between the two the earlier
    // state decides, so 72.1 stays on and 79.9 stays off. A missing temperature turns it off even
    // if it was on.
    const struct {
        bool was;
        std::optional<double> celsius;
        bool now;
    } cases[] = {
        {false, 79.9, false}, {false, 80, true}, {true, 72.1, true}, {true, 72, false},
        {true, std::nullopt, false}, {false, std::nullopt, false}, {true, 95, true},
    };
    // The -1 only stands for a missing temperature in the failure text; the rule itself gets the
    // empty value.
    for (const auto& c : cases) EXPECT_EQ(HeatRule::active(c.was, c.celsius, 80), c.now) << c.was << " " << c.celsius.value_or(-1);
}

}  // namespace
}  // namespace fanPresetRulesTest
