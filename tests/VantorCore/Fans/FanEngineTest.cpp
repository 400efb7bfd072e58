/*
 * Runs the fan engine on a made-up hardware-monitoring tree and checks both its answers and what
 * it leaves in the chip's files. Taking a fan by hand records the mode it was in, and giving it
 * back writes that mode again. The list of taken fans ties the two together: it decides which fans
 * count as manual, which may be reset, and what is handed to takenChanged. Failures are provoked
 * by removing files or linking them to a full device before a call.
 */
#include "VantorCore/Fans/FanEngine.hpp"

#include "TestFolder.hpp"
#include "VantorCore/Fans/FanFixture.hpp"

#include <gtest/gtest.h>

namespace fanEngineTest {
namespace {

struct Engine {
    // The order of these members matters: the folder must exist before chip writes the tree into
    // it, and the tree before the engine is built on it.
    TestFolder folder;
    std::filesystem::path chip;
    FanEngine engine;
    std::vector<std::vector<TakenFan>> saved;

    explicit Engine(const FanFixture& fixture = {}, std::vector<TakenFan> taken = {})
        : chip(fixture.write(folder / "sys")), engine(folder / "sys", std::move(taken)) {
        // An empty sleep keeps the engine's waits from taking real time.
        engine.sleep = [](double) {};
        engine.takenChanged = [this](const std::vector<TakenFan>& t) { saved.push_back(t); };
    }
    std::optional<std::string> get(const std::string& name) const { return FanFixture::get(chip / name); }
};

TEST(FanEngine, ClampKeepsWithinTheRangeAndAFloorWithoutMinimum) {
    struct Row {
        double value, minRPM, maxRPM, expected;
    };
    for (const Row& row : {Row{500, 1200, 5700, 1200}, Row{9000, 1200, 5700, 5700}, Row{3000, 1200, 5700, 3000},
                           Row{3000, 1200, 1200, 1200}, Row{3000, 1200, 0, 1200},
                           // No minimum: never below 30 % of the maximum, never above it.
                           Row{0, 0, 5700, 1710}, Row{9000, 0, 5700, 5700}, Row{4000, 0, 5700, 4000},
                           // Nothing known at all: as asked, not below 0.
                           Row{-5, 0, 0, 0}, Row{4000, 0, 0, 4000}})
        EXPECT_EQ(FanEngine::clamp(row.value, row.minRPM, row.maxRPM), row.expected)
            << row.value << " " << row.minRPM << " " << row.maxRPM;
    EXPECT_EQ(FanEngine::duty(5700, 5700), 255);
    // 1710 / 5700 × 255 is 76.5, and the duty is rounded up to 77, so it never stands for less
    // than the speed asked for.
    EXPECT_EQ(FanEngine::duty(1710, 5700), 77);  // the floor's duty keeps a PWM fan turning
    EXPECT_EQ(FanEngine::duty(0, 5700), 0);
}

TEST(FanEngine, ManualTakesTheFanAndAutoGivesBackItsModeBefore) {
    Engine e;
    EXPECT_EQ(e.engine.setManual(0, 9000), (FanEngine::Outcome{true, "fan 0: 5700 rpm"}));
    EXPECT_EQ(e.get("pwm1_enable"), "1");
    EXPECT_EQ(e.get("pwm1"), "255");
    // Kept before the fan was written.
    ASSERT_FALSE(e.saved.empty());
    // Fan 0 is pwm1 on the chip, hence the 1; the 2 is the mode pwm1_enable held before. Having it
    // in the first saved list lets a later run restore the fan.
    EXPECT_EQ(e.saved.front(), (std::vector<TakenFan>{{e.engine.taken().front().chip, 1, 2}}));
    std::vector<FanInfo> fans = e.engine.fans();
    ASSERT_EQ(fans.size(), 2u);
    EXPECT_TRUE(fans[0].manual);
    EXPECT_EQ(fans[0].targetRPM, 5700);
    EXPECT_FALSE(fans[1].manual);

    // A fan already manual only gets its new target.
    EXPECT_EQ(e.engine.setManual(0, 2000), (FanEngine::Outcome{true, "fan 0: 2000 rpm"}));
    // 2000 / 5700 × 255 is 89.47, rounded up.
    EXPECT_EQ(e.get("pwm1"), "90");

    EXPECT_EQ(e.engine.setAuto(0), (FanEngine::Outcome{true, "fan 0: auto"}));
    EXPECT_EQ(e.get("pwm1_enable"), "2");
    EXPECT_TRUE(e.engine.taken().empty());
    EXPECT_TRUE(e.saved.back().empty());
}

TEST(FanEngine, WithoutMinimumTheDutyNeverFallsUnderTheFloor) {
    FanFixture fixture;
    fixture.fan1Min = false;
    Engine e(fixture);
    // A request for 0 is raised to 30 % of 5700, which is 1710, so the fan cannot be stopped.
    EXPECT_EQ(e.engine.setManual(0, 0), (FanEngine::Outcome{true, "fan 0: 1710 rpm"}));
    EXPECT_GE(std::stoi(e.get("pwm1").value()), 77);
}

TEST(FanEngine, AChipWithTargetSpeedsIsGivenTheSpeed) {
    FanFixture fixture;
    fixture.fan1Target = true;
    Engine e(fixture);
    // The answer cuts the fraction off while the chip gets the rounded speed, so 3333.9 shows as
    // 3333 and is written as 3334.
    EXPECT_EQ(e.engine.setManual(0, 3333.9), (FanEngine::Outcome{true, "fan 0: 3333 rpm"}));
    EXPECT_EQ(e.get("fan1_target"), "3334");
    EXPECT_EQ(e.get("pwm1"), "60");  // the duty is the chip's business then
}

TEST(FanEngine, ModeBeforeOfManualOrUnknownComesBackAsAutomatic) {
    FanFixture fixture;
    fixture.fan1Enable = 1;  // another controller drove it by hand
    Engine e(fixture);
    EXPECT_TRUE(e.engine.setManual(0, 3000).first);
    EXPECT_TRUE(e.engine.setAuto(0).first);
    // Writing back the earlier 1 would leave the fan stuck at its last duty with nobody driving
    // it, so it gets 2 instead.
    EXPECT_EQ(e.get("pwm1_enable"), "2");
}

TEST(FanEngine, RefusalsSayWhichFanAndWhy) {
    {
        Engine e;
        EXPECT_EQ(e.engine.setManual(7, 3000), (FanEngine::Outcome{false, "no fan 7"}));
        // A fan that is not there was never set to anything.
        std::vector<std::string> lines;
        e.engine.log = [&](const std::string& line) { lines.push_back(line); };
        EXPECT_EQ(e.engine.setAuto(7), (FanEngine::Outcome{false, "auto mode refused for fan 7"}));
        EXPECT_EQ(lines, std::vector<std::string>{"fan 7 auto: false"});
        // Fan 1 is fan2 in the chip's files. Its minimum is still there, but a range needs the
        // maximum.
        std::filesystem::remove(e.chip / "fan2_max");
        EXPECT_EQ(e.engine.setManual(1, 3000), (FanEngine::Outcome{false, "fan 1 reports no speed range"}));
    }
    {
        Engine e;
        FanFixture::full(e.chip / "pwm1_enable");
        EXPECT_EQ(e.engine.setManual(0, 3000), (FanEngine::Outcome{false, "manual mode refused for fan 0"}));
        EXPECT_TRUE(e.engine.taken().empty());  // nothing is held for a fan never taken
    }
    {
        Engine e;
        FanFixture::full(e.chip / "pwm1");
        EXPECT_EQ(e.engine.setManual(0, 3000), (FanEngine::Outcome{false, "target write failed for fan 0"}));
        // The mode is written before the duty, so a failed duty write has to undo the mode as
        // well.
        EXPECT_EQ(e.get("pwm1_enable"), "2");  // given back at once
        EXPECT_TRUE(e.engine.taken().empty());
    }
    {
        Engine e;
        ASSERT_TRUE(e.engine.setManual(0, 3000).first);
        FanFixture::full(e.chip / "pwm1_enable");
        EXPECT_EQ(e.engine.setAuto(0), (FanEngine::Outcome{false, "auto mode refused for fan 0"}));
        // Dropping the entry after a failed write would lose the mode to restore, and no later
        // reset would try again.
        EXPECT_EQ(e.engine.taken().size(), 1u);  // still ours to give back
    }
}

TEST(FanEngine, OnlyFansItTookAreGivenBack) {
    FanFixture fixture;
    fixture.fan2Enable = 1;  // set by hand, or by another fan controller
    Engine e(fixture);
    ASSERT_TRUE(e.engine.setManual(0, 3000).first);
    // Manual here means taken by this engine, not merely mode 1 in the file. That is why setAuto
    // on fan 1 succeeds without writing and its 1 survives resetAll.
    EXPECT_FALSE(e.engine.fans()[1].manual);
    EXPECT_EQ(e.engine.setAuto(1), (FanEngine::Outcome{true, "fan 1: auto"}));
    EXPECT_TRUE(e.engine.resetAll());
    EXPECT_EQ(e.get("pwm1_enable"), "2");
    EXPECT_EQ(e.get("pwm2_enable"), "1");
}

TEST(FanEngine, ResetAllLetsGoOfFansSomeoneElseChanged) {
    Engine e;
    ASSERT_TRUE(e.engine.setManual(0, 3000).first);
    ASSERT_TRUE(e.engine.setManual(1, 3000).first);
    // The fixture starts this fan in mode 5. Since the file no longer holds the engine's 1, the
    // reset must leave the 2 alone; writing back the 5 would overrule the other controller.
    FanFixture::put(e.chip / "pwm2_enable", "2");  // another controller took it back
    EXPECT_TRUE(e.engine.resetAll());
    EXPECT_EQ(e.get("pwm1_enable"), "2");
    EXPECT_EQ(e.get("pwm2_enable"), "2");
    EXPECT_TRUE(e.engine.taken().empty());
}

TEST(FanEngine, TakenFansOfAnEarlierRunAreGivenBack) {
    FanFixture fixture;
    fixture.fan1Enable = 1;
    Engine e(fixture);
    // This engine gets its list as a restart would, with the chip named by its canonical path.
    // Mode 4 is neither the current 1 nor the fallback 2, so finding it afterwards proves it came
    // from the list.
    FanEngine later(e.folder / "sys", {{std::filesystem::canonical(e.chip).string(), 1, 4}});
    later.sleep = [](double) {};
    EXPECT_TRUE(later.fans()[0].manual);
    EXPECT_TRUE(later.resetAll());
    EXPECT_EQ(e.get("pwm1_enable"), "4");
}

}  // namespace
}  // namespace fanEngineTest
