/*
 * Checks a controller built without an environment, which has no helper to talk to. It still takes
 * in fan samples, and requests meant for the helper leave its state at unavailable. The preset
 * names used for storage are checked in both directions.
 */
#include "VantorCore/Fans/FanController.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace fanControllerTest {
namespace {

TEST(FanController, WithoutAHelperItKeepsTheFansAndDrivesNothing) {
    FanController fans;
    EXPECT_EQ(fans.helper().description(), "unavailable(\"в этой сборке нет помощника\")");
    EXPECT_FALSE(fans.message());
    EXPECT_EQ(fans.effectivePreset(), FanPreset::automatic);

    fans.update({FanInfo(0, 1200, 1000, 5000, std::nullopt, false), FanInfo(1, 1300, 1000, 5000, 2000.0, true)}, 55.0);
    ASSERT_EQ(fans.lastFans().size(), 2u);
    EXPECT_EQ(fans.lastFans()[1].targetRPM, 2000.0);
    // A fan missing from one or two samples is still listed; on the third it goes.
    fans.update({}, std::nullopt);
    fans.update({}, std::nullopt);
    EXPECT_EQ(fans.lastFans().size(), 2u);
    fans.update({}, std::nullopt);
    EXPECT_TRUE(fans.lastFans().empty());

    int completions = 0;
    fans.registerHelper();
    // The completion must run even though there is nothing to install, and exactly once, or a
    // caller waiting for it would never go on.
    fans.reinstall([&] { ++completions; });
    fans.clearLastRank();
    fans.resetAll();
    fans.refreshHelperState(0);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(fans.helper().kind, FanController::HelperState::Kind::unavailable);
}

TEST(FanController, PresetsTravelByTheirRawNames) {
    for (FanPreset p : {FanPreset::automatic, FanPreset::boost, FanPreset::max, FanPreset::hot}) {
        EXPECT_EQ(Fans::presetFrom(Fans::rawValue(p)), p);
    }
    EXPECT_EQ(Fans::rawValue(FanPreset::automatic), "auto");
    // Names are matched with their case, and an unknown one gives no preset rather than a default.
    EXPECT_FALSE(Fans::presetFrom("Auto"));
}

}  // namespace
}  // namespace fanControllerTest
