// The owner's preset as commands: at once, with a slow-down ramp, the heartbeat and the
// live reading, refusals, changed settings and a wake from sleep.

#include "FanRig.hpp"

#include <gtest/gtest.h>

namespace fanCommandsTest {
namespace {

using namespace fanRig;

// A started controller whose fans are known (two samples, nothing chosen yet).
struct Known : Rig {
    // With slowDown 0 a fall in speed is commanded in one go; above 0 a large enough fall becomes
    // a ramp of that many seconds.
    explicit Known(double slowDown = 0) {
        start();
        FanSettings settings = fans->settings();
        settings.slowDownSeconds = slowDown;
        fans->setSettings(settings);
        sample(twoFans());
        sample(twoFans());
    }
};

std::vector<std::string> modes(const std::vector<FanCommand>& commands) {
    std::vector<std::string> out;
    // The cast cuts the rpm to a whole number, so this text suits exact speeds. Ramp speeds can
    // come out a hair under a whole number and are compared with EXPECT_NEAR instead.
    for (const FanCommand& c : commands) out.push_back(std::to_string(c.fan) + " " + c.mode + " " + std::to_string(static_cast<long long>(c.rpm)));
    return out;
}

TEST(FanCommands, ChoosingMaxForcesEveryFanAndKeepsTheHelperInformed) {
    Known rig;
    // The live reading differs from the sampled fans, so shownFans can only match it by following
    // that reading.
    rig.liveFans = twoFans(4000, true, 5700);
    rig.fans->choose(FanPreset::max);
    rig.loop.drain();
    EXPECT_EQ(modes(rig.takeCommands()), (std::vector<std::string>{"0 manual 5700", "1 manual 5700"}));
    EXPECT_EQ(rig.fans->applyingSince(), rig.loop.now);
    EXPECT_EQ(rig.defaults()->text("fanPreset"), "max");
    EXPECT_TRUE(rig.fans->heartbeatRunning());
    rig.loop.advance(0.5);  // the fan bars follow the live reading at once
    EXPECT_EQ(rig.fans->shownFans(), rig.liveFans);
    rig.loop.advance(30);
    // The clock stands 30.5 s after the choice, and three heartbeats fit one every 10 s. The count
    // must stay at 3 after the return to automatic, when no fan is forced any more.
    EXPECT_EQ(rig.helper->heartbeats, 3);
    EXPECT_EQ(rig.fans->shownFans(), rig.fans->lastFans());  // 6 s after the last command

    rig.fans->choose(FanPreset::automatic);
    rig.loop.drain();
    EXPECT_EQ(modes(rig.takeCommands()), (std::vector<std::string>{"0 auto 0", "1 auto 0"}));
    EXPECT_FALSE(rig.fans->heartbeatRunning());
    rig.loop.advance(30);
    EXPECT_EQ(rig.helper->heartbeats, 3);
}

TEST(FanCommands, ARampSlowsTheFansDownStepByStepThenGivesThemBack) {
    Known rig(10);
    rig.fans->choose(FanPreset::max);
    rig.takeCommands();
    // The ramp starts from the speed the fans are known to be forced to, so they are sampled at
    // 5700 before the fall is chosen.
    rig.sample(twoFans(5700, true, 5700));
    rig.fans->choose(FanPreset::automatic);
    rig.loop.drain();
    // Choosing a slower preset sends nothing by itself: the first step comes a second later. Until
    // the ramp is over, the choice does not count as being applied either.
    EXPECT_TRUE(rig.takeCommands().empty());
    EXPECT_FALSE(rig.fans->applyingSince());
    EXPECT_TRUE(rig.fans->rampRunning());
    EXPECT_TRUE(rig.fans->heartbeatRunning());  // the ramped fans are still forced
    rig.liveFans = twoFans(5000, true, 5000);
    rig.loop.advance(1);
    std::vector<FanCommand> first = rig.takeCommands();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].mode, "manual");
    // One second of ten is t = 0.1, and the eased share 3t² - 2t³ is 0.03 - 0.002 = 0.028. Of the
    // 4500 rpm between 5700 and the minimum of 1200 that is 126, so the step asks for 5574.
    EXPECT_NEAR(first[0].rpm, 5700 - 4500 * 0.028, 1e-6);
    rig.loop.advance(4);  // 5 s in: halfway
    std::vector<FanCommand> half = rig.takeCommands();
    // Four more one-second steps for two fans make 8 commands. At t = 0.5 the share is one half:
    // 5700 - 2250 = 3450.
    ASSERT_EQ(half.size(), 8u);
    EXPECT_NEAR(half.back().rpm, 3450, 1e-6);
    rig.loop.advance(5);
    // The ramp ends by handing the fans over, not by holding them at 1200 by hand. Only this last
    // command starts the applying time and lets the heartbeat stop.
    EXPECT_EQ(modes(rig.takeCommands()).back(), "1 auto 0");
    EXPECT_FALSE(rig.fans->rampRunning());
    EXPECT_FALSE(rig.fans->heartbeatRunning());
    EXPECT_EQ(rig.fans->applyingSince(), rig.loop.now);
}

TEST(FanCommands, ARampStepWaitsForTheAnswersToTheLastOne) {
    Known rig(10);
    rig.fans->choose(FanPreset::max);
    rig.sample(twoFans(5700, true, 5700));
    rig.takeCommands();
    // The helper now holds its answers back. The step at 1 s goes out, those due at 2 s and 3 s
    // are skipped, and the next is sent only after releaseHeld, so commands cannot pile up behind
    // a slow helper.
    rig.helper->answerFans = false;
    rig.liveFans = twoFans(5000, true, 5000);
    rig.fans->choose(FanPreset::automatic);
    rig.loop.advance(1);
    EXPECT_EQ(rig.takeCommands().size(), 2u);
    rig.loop.advance(2);
    EXPECT_TRUE(rig.takeCommands().empty());
    rig.helper->releaseHeld();
    rig.loop.advance(1);
    EXPECT_EQ(rig.takeCommands().size(), 2u);
}

TEST(FanCommands, OnlyFansFallingFarAreRamped) {
    Known rig(10);
    // Fan 0 runs at 5700, fan 1 near the boost speed already.
    rig.sample({FanInfo(0, 5700, 1200, 5700, 5700.0, true), FanInfo(1, 4000, 1200, 5700, 4000.0, true)});
    // Boost is 1200 + 60 % of 4500 = 3900. Fan 1 would fall by only 100 and gets its speed at
    // once; fan 0 falls by 1800 and gets its first command with the ramp's first step.
    rig.fans->choose(FanPreset::boost);
    rig.loop.drain();
    EXPECT_EQ(modes(rig.takeCommands()), (std::vector<std::string>{"1 manual 3900"}));
    rig.loop.advance(1);
    EXPECT_EQ(rig.takeCommands().front().fan, 0);
}

TEST(FanCommands, ARampStopsWhenTheSystemTakesItsFansBack) {
    Known rig(10);
    rig.fans->choose(FanPreset::max);
    rig.sample(twoFans(5700, true, 5700));
    rig.fans->choose(FanPreset::automatic);
    // The live reading now shows fans that are no longer forced, which ends the ramp early and
    // without a message. Steps sent before that was noticed are thrown away below; the 10 s after
    // it cover the rest of the ramp and must stay silent.
    rig.liveFans = twoFans(2000, false);
    rig.loop.advance(3.1);
    EXPECT_FALSE(rig.fans->rampRunning());
    rig.takeCommands();
    rig.loop.advance(10);
    EXPECT_TRUE(rig.takeCommands().empty());
    EXPECT_FALSE(rig.fans->message());
}

TEST(FanCommands, ARefusedCommandIsShownAndEndsTheWait) {
    Known rig;
    // Only fan 1 refuses. One refusal among the answers is enough to set the message and end the
    // applying time, though fan 0 accepted.
    rig.helper->refusals[1] = "manual mode refused for fan 1";
    rig.fans->choose(FanPreset::boost);
    rig.loop.drain();
    EXPECT_EQ(rig.fans->message(), "manual mode refused for fan 1");
    EXPECT_FALSE(rig.fans->applyingSince());

    rig.helper->reachable = false;
    // Dropping the connection makes the next choice connect again, which now fails. The error is
    // there without draining the loop.
    rig.helper->invalidate();
    rig.loop.drain();
    rig.fans->choose(FanPreset::max);
    EXPECT_EQ(rig.fans->message(), "the helper does not answer at its socket");
}

TEST(FanCommands, SettingsReapplyOnlyWhenTheSpeedInForceChanges) {
    Known rig;
    rig.fans->choose(FanPreset::boost);
    rig.takeCommands();
    FanSettings settings = rig.fans->settings();
    // At 80 % the boost speed is 1200 + 3600 = 4800, so both fans are commanded again.
    settings.boostPercent = 80;
    rig.fans->setSettings(settings);
    EXPECT_EQ(modes(rig.takeCommands()), (std::vector<std::string>{"0 manual 4800", "1 manual 4800"}));
    EXPECT_EQ(FanSettings::load(*rig.defaults()).boostPercent, 80);

    rig.fans->choose(FanPreset::max);
    rig.takeCommands();
    // Max does not depend on the boost share, so the speed in force stays the same and nothing is
    // sent. This copy of the settings keeps its 50 % for the hot preset below.
    settings.boostPercent = 50;
    settings.restoreAtLaunch = false;
    rig.fans->setSettings(settings);
    EXPECT_TRUE(rig.takeCommands().empty());

    // The hot preset at 70 °C: lowering the threshold to 70 switches it on at once.
    rig.sample(twoFans(5700, true, 5700), 70);
    rig.fans->choose(FanPreset::hot);
    // 70 °C is still under the threshold, so hot stands for automatic and the fans forced by max
    // are given back.
    EXPECT_FALSE(rig.fans->hot());
    EXPECT_EQ(modes(rig.takeCommands()), (std::vector<std::string>{"0 auto 0", "1 auto 0"}));
    settings.hotCelsius = 70;
    rig.fans->setSettings(settings);
    EXPECT_TRUE(rig.fans->hot());
    // The new threshold is judged against the temperature already known, with no further sample.
    // Hot then stands for boost at the 50 % set above: 1200 + 2250 = 3450.
    EXPECT_EQ(modes(rig.takeCommands()), (std::vector<std::string>{"0 manual 3450", "1 manual 3450"}));
}

TEST(FanCommands, AfterAWakeTheChosenPresetIsAppliedAgainOrLeftToTheSystem) {
    Known rig;
    rig.fans->choose(FanPreset::boost);
    rig.takeCommands();
    rig.fans->didWake();
    // The preset has not changed, yet it is sent again in full, once for each fan.
    EXPECT_EQ(rig.takeCommands().size(), 2u);

    FanSettings settings = rig.fans->settings();
    settings.autoAfterSleep = true;
    rig.fans->setSettings(settings);
    rig.fans->didWake();
    // With autoAfterSleep the choice itself is replaced and stored, so boost does not come back
    // later.
    EXPECT_EQ(rig.fans->preset(), FanPreset::automatic);
    EXPECT_EQ(rig.defaults()->text("fanPreset"), "auto");
    EXPECT_EQ(modes(rig.takeCommands()), (std::vector<std::string>{"0 auto 0", "1 auto 0"}));

    rig.fans->choose(FanPreset::hot);
    rig.fans->didWake();
    // autoAfterSleep is still on here, but the hot preset is kept through a wake.
    EXPECT_EQ(rig.fans->preset(), FanPreset::hot);
}

}  // namespace
}  // namespace fanCommandsTest
