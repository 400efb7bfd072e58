// Each sample's judgement: the restore at launch, the first command once the fan list is
// steady, the hot preset, the wait for a command to take effect, fans taken back by the
// system, and single fans that stray from the chosen mode.

#include "FanRig.hpp"

#include <gtest/gtest.h>

namespace fanSupervisionTest {
namespace {

using namespace fanRig;

TEST(FanSupervision, TheSavedPresetComesBackOnlyOnceTheHelperIsVerified) {
    Rig rig;
    rig.defaults()->set("fanPreset", std::string("max"));
    rig.helper->status.reset();  // the ping is not answered yet
    FanController& fans = rig.start();
    rig.sample(twoFans());
    rig.sample(twoFans());
    EXPECT_TRUE(rig.helper->commands.empty());
    EXPECT_EQ(fans.preset(), FanPreset::automatic);
    rig.helper->releaseHeld();
    rig.sample(twoFans());
    EXPECT_EQ(fans.preset(), FanPreset::max);
    EXPECT_EQ(rig.takeCommands().size(), 2u);

    // Restoring can be switched off, and "auto" is nothing to restore.
    for (const char* stored : {"max", "auto"}) {
        Rig other;
        other.defaults()->set("fanPreset", std::string(stored));
        if (std::string(stored) == "max") {
            FanSettings settings;
            settings.restoreAtLaunch = false;
            std::optional<UserDefaults> defaults = other.defaults();
            settings.save(*defaults);
        }
        other.start();
        other.sample(twoFans());
        other.sample(twoFans());
        EXPECT_EQ(other.fans->preset(), FanPreset::automatic) << stored;
        EXPECT_TRUE(other.helper->commands.empty()) << stored;
    }
}

TEST(FanSupervision, TheFirstCommandWaitsForTwoSamplesWithTheSameFans) {
    Rig rig;
    FanController& fans = rig.start();
    fans.choose(FanPreset::boost);  // no fans known yet: nothing to send
    EXPECT_TRUE(rig.takeCommands().empty());
    rig.sample({});
    rig.sample({FanInfo(0, 2000, 1200, 5700, std::nullopt, false)});  // the fans appear
    rig.sample(twoFans());  // and change: still waiting
    EXPECT_TRUE(rig.takeCommands().empty());
    rig.sample(twoFans());
    EXPECT_EQ(rig.takeCommands().size(), 2u);
    rig.sample(twoFans(3900, true, 3900));
    rig.sample({FanInfo(0, 3900, 1200, 5700, 3900.0, true)});  // fan 1 missing: still listed, nothing sent
    EXPECT_TRUE(rig.takeCommands().empty());
    EXPECT_EQ(fans.lastFans().size(), 2u);
}

TEST(FanSupervision, TheHotPresetFollowsTheProcessorWithHysteresis) {
    Rig rig;
    FanController& fans = rig.start();
    rig.sample(twoFans(), 60);
    rig.sample(twoFans(), 60);
    fans.choose(FanPreset::hot);
    rig.takeCommands();
    const struct {
        double celsius;
        bool hot;
        const char* sent;
    } steps[] = {{79.9, false, ""}, {80, true, "manual"}, {72.1, true, ""}, {72, false, "auto"}};
    for (const auto& s : steps) {
        rig.sample(twoFans(2000, s.hot && std::string(s.sent).empty(), 3900.0), s.celsius);
        EXPECT_EQ(fans.hot(), s.hot) << s.celsius;
        std::vector<FanCommand> sent = rig.takeCommands();
        if (*s.sent) {
            ASSERT_EQ(sent.size(), 2u) << s.celsius;
            EXPECT_EQ(sent[0].mode, s.sent);
        } else {
            EXPECT_TRUE(sent.empty()) << s.celsius;
        }
    }
}

TEST(FanSupervision, FansTakenBackForTwoSamplesEndTheForcedPreset) {
    Rig rig;
    FanController& fans = rig.start();
    rig.sample(twoFans());
    rig.sample(twoFans());
    fans.choose(FanPreset::max);
    rig.sample(twoFans(5700, true, 5700));  // settled
    EXPECT_FALSE(fans.applyingSince());
    rig.sample(twoFans());  // one sample without a manual fan changes nothing
    EXPECT_EQ(fans.preset(), FanPreset::max);
    rig.sample(twoFans());
    EXPECT_EQ(fans.preset(), FanPreset::automatic);
    EXPECT_EQ(rig.defaults()->text("fanPreset"), "auto");
    EXPECT_FALSE(fans.heartbeatRunning());
    EXPECT_EQ(fans.message(), "Помощник вернул вентиляторы системе: Mac нагрелся или Kelvane не отвечал.");
    rig.takeCommands();
    rig.sample(twoFans());
    EXPECT_TRUE(rig.takeCommands().empty());  // the fans are left with the system
}

TEST(FanSupervision, TheHotPresetTakenBackWaitsUntilTheProcessorHasCooled) {
    Rig rig;
    FanController& fans = rig.start();
    rig.sample(twoFans(), 85);
    rig.sample(twoFans(), 85);
    fans.choose(FanPreset::hot);
    EXPECT_TRUE(fans.hot());
    rig.sample(twoFans(3900, true, 3900), 85);
    rig.sample(twoFans(), 85);
    rig.sample(twoFans(), 85);
    EXPECT_EQ(fans.preset(), FanPreset::hot);
    EXPECT_FALSE(fans.hot());
    EXPECT_EQ(fans.message(), "Mac сильно нагрелся: вентиляторами управляет система. «При нагреве» включится снова, когда он остынет.");
    rig.takeCommands();
    rig.sample(twoFans(), 90);  // still hot: held back, nothing sent
    rig.sample(twoFans(), 72);  // not below 72: still held
    EXPECT_TRUE(rig.takeCommands().empty());
    rig.sample(twoFans(), 71);  // cooled: the hold ends
    rig.sample(twoFans(), 80);  // and the heat rule switches it on again
    EXPECT_TRUE(fans.hot());
    EXPECT_EQ(rig.takeCommands().size(), 2u);
}

TEST(FanSupervision, NothingIsJudgedWhileACommandSettlesOrJustAfterAWake) {
    Rig rig;
    FanController& fans = rig.start();
    rig.sample(twoFans());
    rig.sample(twoFans());
    fans.choose(FanPreset::max);
    for (int i = 0; i < 6; ++i) rig.sample(twoFans());  // 18 s of samples without manual fans
    EXPECT_FALSE(fans.applyingSince());  // the watch ended after 15 s
    EXPECT_EQ(fans.preset(), FanPreset::max);
    rig.sample(twoFans(5700, true, 5700));
    fans.didWake();
    rig.loop.drain();
    rig.sample(twoFans(5700, true, 5700));  // settles the command the wake sent
    for (int i = 0; i < 5; ++i) rig.sample(twoFans());  // within 20 s of the wake
    EXPECT_EQ(fans.preset(), FanPreset::max);
    rig.sample(twoFans());
    rig.sample(twoFans());
    EXPECT_EQ(fans.preset(), FanPreset::automatic);
}

TEST(FanSupervision, AStrayFanIsSentAgainThreeTimesThenReported) {
    Rig rig;
    FanController& fans = rig.start();
    rig.sample(twoFans());
    rig.sample(twoFans());
    fans.choose(FanPreset::boost);
    rig.takeCommands();
    // Fan 1 is manual but 120 rpm off the boost speed; fan 0 is within 100.
    const std::vector<FanInfo> stray = {FanInfo(0, 3900, 1200, 5700, 3800.0, true), FanInfo(1, 3900, 1200, 5700, 3780.0, true)};
    rig.sample(stray);  // settles
    rig.sample(stray);  // out of mode once
    EXPECT_TRUE(rig.takeCommands().empty());
    rig.sample(stray);
    std::vector<FanCommand> sent = rig.takeCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].fan, 1);
    EXPECT_EQ(sent[0].rpm, 3900);
    ASSERT_FALSE(rig.logged.empty());
    EXPECT_EQ(rig.logged.back(), "Tavrin Kelvane fans: fan 1 left boost (manual 1, target 3780, 3900 rpm): set again");
    int resends = 1;
    for (int i = 0; i < 30; ++i) {
        rig.sample(stray);
        resends += static_cast<int>(rig.takeCommands().size());
    }
    EXPECT_EQ(resends, 3);
    EXPECT_EQ(fans.message(), "Вентилятор 2 не держит выбранный режим: им управляет система.");
    // A new command starts the count afresh.
    fans.choose(FanPreset::boost);
    EXPECT_FALSE(fans.message());
}

TEST(FanSupervision, APreviewOnlyShowsTheFans) {
    Rig rig;
    FanController& fans = rig.start();
    fans.setPreviewed(true);
    fans.choose(FanPreset::max);
    rig.sample(twoFans());
    rig.sample(twoFans());
    EXPECT_EQ(fans.lastFans().size(), 2u);
    EXPECT_TRUE(rig.helper->commands.empty());
    EXPECT_FALSE(rig.defaults()->text("fanPreset"));
}

}  // namespace
}  // namespace fanSupervisionTest
