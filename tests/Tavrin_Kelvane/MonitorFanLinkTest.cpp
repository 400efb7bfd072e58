// The monitor's fan controller over a helper stand-in: when the connection to the helper
// ends, the helper has lifted every ceiling, and the guard's record of them goes too.

#include "QuietMonitor.hpp"
#include "EventLoop.hpp"

#include "VantorCore/Fans/FanRig.hpp"
#include "VantorCore/Guard/GuardStep.hpp"

#include <gtest/gtest.h>

namespace monitorFanLinkTest {
namespace {

TEST(MonitorFanLink, ALostConnectionForgetsTheRecordedCeilingsAndKeepsTheRest) {
    fanRig::Rig rig;
    Monitor::Options o = quietMonitor();
    o.fans = [&rig] { return std::make_unique<FanController>(rig.environment()); };
    Monitor monitor(std::move(o));
    ASSERT_TRUE(pumpUntil([&] { return monitor.snapshot().has_value() && !monitor.sampling(); }));
    rig.loop.drain();

    OverloadGuard state = monitor.overloadGuard();
    state.ceilingMB = 4096;
    state.limited[4242] = OverloadGuard::Limited{"node", 1 << 30, true, std::nullopt, std::nullopt, std::nullopt};
    monitor.applyOverloadGuard({}, state, "vantor");
    ASSERT_EQ(monitor.overloadGuard().limited.size(), 1u);
    int published = 0;
    QObject::connect(&monitor, &Monitor::changed, [&](Monitor::Published what) {
        if (what == Monitor::Published::overloadGuard) ++published;
    });

    // A connection that ends twice: the second time there is nothing left to forget.
    for (int lost = 0; lost < 2; ++lost) {
        ASSERT_TRUE(monitor.fans().helperProxy({}));
        ASSERT_TRUE(rig.helper->invalidate);
        rig.helper->invalidate();
        rig.loop.drain();
    }
    EXPECT_TRUE(monitor.overloadGuard().limited.empty());
    EXPECT_EQ(monitor.overloadGuard().ceilingMB, 4096);
    EXPECT_EQ(published, 1);
    std::optional<OverloadGuard> saved = OverloadGuard::load();
    EXPECT_TRUE(!saved || saved->limited.empty());
    monitor.willTerminate();
}

}  // namespace
}  // namespace monitorFanLinkTest
