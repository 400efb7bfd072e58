// The fan controller shown in a demo state: the state is published as given, the preset
// waiting to be restored and the fans seen before are dropped, and from then on nothing
// reaches the helper or the owner's settings, whatever the samples say.

#include "EventLoop.hpp"
#include "VantorCore/Fans/FanRig.hpp"

#include <gtest/gtest.h>

namespace fanPreviewTest {
namespace {

using namespace fanRig;
using Kind = FanController::HelperState::Kind;

TEST(FanPreview, ADemoStateIsShownAsGivenAndNothingIsSentOrStored) {
    Rig rig;
    rig.defaults()->set("fanPreset", std::string("max"));  // restored at launch once the helper answers
    rig.start();
    std::vector<FanInfo> three = twoFans(2100);
    three.emplace_back(2, 1900, 1000, 5000, std::nullopt, false);
    rig.takeCommands();

    FanController::Preview state;
    state.helper = {Kind::ready, {}};
    state.preset = FanPreset::boost;
    state.cpuMax = 61;
    state.applyingSince = rig.loop.now;
    rig.fans->preview(state);
    EXPECT_TRUE(rig.fans->previewed());
    EXPECT_EQ(rig.fans->helper().kind, Kind::ready);
    EXPECT_EQ(rig.fans->preset(), FanPreset::boost);
    EXPECT_EQ(rig.fans->cpuMax(), 61.0);
    EXPECT_EQ(rig.fans->applyingSince(), rig.loop.now);
    EXPECT_FALSE(rig.fans->message());

    // Only the fans of the demo reading, though another was seen a moment before.
    rig.sample(three);
    rig.fans->preview(state);
    rig.sample(twoFans(4000, true, 4000.0), 61);
    EXPECT_EQ(rig.fans->lastFans(), twoFans(4000, true, 4000.0));
    EXPECT_EQ(rig.fans->shownFans(), twoFans(4000, true, 4000.0));
    rig.fans->choose(FanPreset::automatic);
    rig.sample(twoFans(2100));
    rig.loop.advance(30);
    EXPECT_TRUE(rig.takeCommands().empty());
    EXPECT_EQ(rig.fans->preset(), FanPreset::automatic);
    EXPECT_EQ(rig.defaults()->text("fanPreset"), "max");
}

}  // namespace
}  // namespace fanPreviewTest
