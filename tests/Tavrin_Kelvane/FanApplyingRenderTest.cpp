// The fan status while a chosen mode is on its way to the helper: a spinner in place of
// the symbol, the mode being applied named; rendered into
// build/tests/renders/fans-applying-<light|dark>.png.

#include "EventLoop.hpp"
#include "ViewRender.hpp"
#include "VantorCore/Fans/FanRig.hpp"

#include "Tavrin_Kelvane/Fans/FanControlBlock.hpp"
#include "Tavrin_Kelvane/Fans/FanStatus.hpp"

#include <gtest/gtest.h>

namespace fanApplyingRenderTest {
namespace {

using namespace fanRig;

TEST(FanApplyingRender, TheStatusWhileAModeIsApplied) {
    Rig rig;
    rig.start();
    rig.sample(twoFans(2410), 58);
    rig.sample(twoFans(2410), 58);
    rig.fans->choose(FanPreset::boost);  // the helper has not answered yet
    ASSERT_TRUE(rig.fans->applyingSince().has_value());
    renderView("fans-applying", 320, [&](QWidget& frame) {
        auto* block = new FanControlBlock(*rig.fans, true, &frame);
        EXPECT_TRUE(block->status()->spinning());
        EXPECT_FALSE(block->status()->line().isEmpty());
        return block;
    });
    rig.loop.drain();
}

}  // namespace
}  // namespace fanApplyingRenderTest
