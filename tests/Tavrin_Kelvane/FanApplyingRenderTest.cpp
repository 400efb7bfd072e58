// The fan status while a chosen mode is on its way to the helper: a turning spinner in
// place of the symbol, the mode being applied named; rendered into
// build/tests/renders/fans-applying-<light|dark>.png.

#include "EventLoop.hpp"
#include "ViewRender.hpp"
#include "VantorCore/Fans/FanRig.hpp"

#include "Tavrin_Kelvane/Fans/FanControlBlock.hpp"
#include "Tavrin_Kelvane/Fans/FanStatus.hpp"
#include "Tavrin_Kelvane/Queue/Spinner.hpp"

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
    // The spinner turns: its timer moves the arc while the mode is applied.
    FanControlBlock block(*rig.fans, true);
    const Spinner* spinner = block.status()->spinner();
    ASSERT_NE(spinner, nullptr);
    const int first = spinner->angle();
    EXPECT_TRUE(pumpUntil([&] { return spinner->angle() != first; }));
    rig.loop.drain();
}

}  // namespace
}  // namespace fanApplyingRenderTest
