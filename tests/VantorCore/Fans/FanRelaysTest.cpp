// The helper's other jobs through the controller, and the fans given back on quit.

#include "FanRig.hpp"

#include <gtest/gtest.h>

namespace fanRelaysTest {
namespace {

using namespace fanRig;
using Status = FanHelperService::Status;

TEST(FanRelays, TheNetworkRankIsAnsweredOnceWithinItsLimit) {
    Rig rig;
    // With approval pending the answer has to arrive inside the call itself: the loop is not run
    // between the request and the check, and no connection may be opened for it.
    rig.service->state = Status::requiresApproval;
    rig.start();
    std::vector<bool> answers;
    rig.fans->setLastRank({"wlan0"}, [&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(rig.helper->connections, 0);

    Rig ready;
    ready.start();
    answers.clear();
    ready.fans->setLastRank({"wlan0"}, [&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, std::vector<bool>{true});
    // Five seconds go past the 3 s limit, so a limit timer that outlived the successful reply
    // would show up here as a second answer.
    ready.loop.advance(5);
    EXPECT_EQ(answers.size(), 1u);

    // A reply after 4 s: false at 3 s, nothing more.
    answers.clear();
    // The link now parks its reply in the held list. At 2.9 s nothing is answered, at 4.0 s the
    // limit has already given false, and the success released after that must be dropped.
    ready.helper->answerRanks = false;
    ready.fans->setLastRank({"wlan0", "eth0"}, [&](bool ok) { answers.push_back(ok); });
    ready.loop.advance(2.9);
    EXPECT_TRUE(answers.empty());
    ready.loop.advance(1.1);
    ready.helper->releaseHeld();
    ready.loop.advance(1);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(ready.helper->ranks.back(), (std::vector<std::string>{"wlan0", "eth0"}));

    // No connection: false once, not again when the time runs out.
    answers.clear();
    ready.helper->reachable = false;
    // The helper is made unreachable before the link is cut, so a reconnect set off by the cut
    // gets no connection either. Draining then runs what the invalidation posted, before the next
    // request is made.
    ready.helper->invalidate();
    ready.loop.drain();
    ready.fans->setLastRank({"wlan0"}, [&](bool ok) { answers.push_back(ok); });
    ready.loop.advance(5);
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST(FanRelays, ClearingTheRankAsksWithAnEmptyList) {
    Rig rig;
    rig.start();
    rig.fans->clearLastRank();
    ASSERT_EQ(rig.helper->ranks.size(), 1u);
    EXPECT_TRUE(rig.helper->ranks[0].empty());
}

TEST(FanRelays, CeilingsAreAnsweredPerProcessOnTheMainThread) {
    Rig rig;
    rig.service->state = Status::notRegistered;
    rig.start();
    std::vector<std::string> answers;
    // An empty message leaves a trailing space, which is why a success reads "21 ok " below.
    auto note = [&](std::int32_t pid, bool ok, std::string message) {
        answers.push_back(std::to_string(pid) + (ok ? " ok " : " no ") + message);
    };
    rig.fans->setMemoryLimit({11, 12, 13}, 2048, note);
    EXPECT_EQ(answers, (std::vector<std::string>{"11 no helper not ready", "12 no helper not ready", "13 no helper not ready"}));

    Rig ready;
    ready.start();
    answers.clear();
    // An empty process list yields neither an answer nor a request: the checks below find entries
    // for 21 and 22 alone.
    ready.fans->setMemoryLimit({}, 2048, note);
    ready.fans->setMemoryLimit({21, 22}, 1024, note);
    EXPECT_TRUE(answers.empty());  // handed to the main thread first
    ready.loop.drain();
    EXPECT_EQ(answers, (std::vector<std::string>{"21 ok ", "22 ok "}));
    EXPECT_EQ(ready.helper->limits, (std::vector<std::pair<std::int32_t, std::int64_t>>{{21, 1024}, {22, 1024}}));
}

TEST(FanRelays, QuittingGivesForcedFansBackAndLeavesTheChoiceStored) {
    Rig rig;
    FanController& fans = rig.start();
    rig.sample(twoFans());
    fans.resetAll();  // auto and no manual fan: nothing to give back
    EXPECT_EQ(rig.helper->resets, 0);

    FanSettings settings;
    // Ten seconds of ramp leave the fans forced after the switch to automatic, so the next reset
    // lands in the middle of it.
    settings.slowDownSeconds = 10;
    fans.setSettings(settings);
    rig.sample(twoFans());
    fans.choose(FanPreset::max);
    rig.sample(twoFans(5700, true, 5700));
    fans.choose(FanPreset::automatic);  // ramping down: the fans are still forced
    EXPECT_TRUE(fans.rampRunning());
    fans.resetAll();
    EXPECT_FALSE(fans.rampRunning());
    EXPECT_EQ(rig.helper->resets, 1);
    fans.choose(FanPreset::boost);
    fans.resetAll();
    EXPECT_EQ(rig.helper->resets, 2);
    // Giving the fans back must not overwrite the stored preset with "auto", or the next launch
    // would have nothing to restore.
    EXPECT_EQ(rig.defaults()->text("fanPreset"), "boost");
}

}  // namespace
}  // namespace fanRelaysTest
