#include "GuardTimeline.hpp"

#include <gtest/gtest.h>

namespace guardStepSwitchTest {
namespace {

using Event = OverloadGuard::Event;

// Slowing every AI process, a paused tree 100 (101), the owner's ceiling on them and a
// guest job 60 with the guest ceiling (a guest's job is slowed like any AI work).
GuardTimeline acting() {
    GuardTimeline g;
    g.tasks = {process(10, 1, "node", MiB), process(11, 1, "cargo", MiB), process(60, 1, "swift", MiB),
               process(100, 1, "rustc", 2 * GiB), process(101, 100, "ld", MiB)};
    GuardTick tick = hot();
    tick.pressure = "critical";
    tick.ceilingMB = 8192;
    tick.guestCeilingMB = 4096;
    tick.guests = {60};
    g.step(0, tick);
    g.step(15, tick);
    return g;
}

TEST(GuardStepSwitch, SwitchingOffGivesEverythingBackAndKeepsOnlyTheCeilings) {
    GuardTimeline g = acting();
    ASSERT_TRUE(g.record.slowing);
    ASSERT_EQ(g.record.paused.size(), 1u);
    ASSERT_EQ(g.record.demoted, (std::set<std::int32_t>{10, 11, 60, 100, 101}));
    const OverloadGuard::Paused tree = g.record.paused[0];
    g.remove(11);  // exited meanwhile: forgotten before anything is given back

    GuardTick off = hot();
    off.enabled = false;
    off.ceilingMB = 8192;
    off.guestCeilingMB = 4096;
    off.guests = {60};
    OverloadGuard::Step s = g.step(18, off);

    EXPECT_EQ(s.restore, (Pids{10, 60, 100, 101}));
    EXPECT_EQ(s.resume, (Pids{100, 101}));
    EXPECT_EQ(s.events, (std::vector<Event>{Event::restored(4), Event::resumed(tree, false)}));
    EXPECT_TRUE(s.demote.empty());
    EXPECT_TRUE(s.pause.empty());
    // The owner's ceiling goes with the guard; the guest's stays.
    EXPECT_EQ(s.unlimit, (Pids{10, 100, 101}));
    EXPECT_EQ(s.ceilingMB, 0);
    EXPECT_EQ(s.guestCeilingMB, 4096);

    OverloadGuard expected;
    expected.limited = g.record.limited;
    expected.guestCeilingMB = 4096;
    EXPECT_EQ(g.record, expected);
    ASSERT_EQ(g.record.limited.size(), 1u);
    EXPECT_EQ(g.record.limited.at(60).megabytes, 4096);
    EXPECT_EQ(g.record.limited.at(60).guest, 60);

    // Off and quiet, the next step asks for nothing.
    OverloadGuard::Step next = g.step(21, off);
    EXPECT_TRUE(next.isEmpty());
    EXPECT_FALSE(next.touchesHelper());
    EXPECT_TRUE(next.events.empty());
}

TEST(GuardStepSwitch, SwitchingOffAQuietGuardReportsNothingRestored) {
    GuardTimeline g;
    g.tasks = {process(10, 1, "node")};
    GuardTick off;
    off.enabled = false;
    OverloadGuard::Step s = g.step(0, off);
    EXPECT_EQ(s, OverloadGuard::Step{});
    EXPECT_EQ(g.record, OverloadGuard{});
}

TEST(GuardStepSwitch, CeilingsGoToTheHelperOnlyWhenItIsReady) {
    GuardTimeline g;
    g.tasks = {process(10, 1, "node", MiB), process(30, 1, "tavvan", MiB)};
    // The helper is not ready: the step receives ceiling 0 and asks for nothing.
    OverloadGuard::Step notReady = g.step(0);
    EXPECT_FALSE(notReady.touchesHelper());
    EXPECT_EQ(g.record.ceilingMB, 0);
    EXPECT_FALSE(g.record.hasState());

    GuardTick ready;
    ready.ceilingMB = 8192;
    OverloadGuard::Step s = g.step(3, ready);
    EXPECT_EQ(s.limit, Pids{10});
    EXPECT_EQ(s.ceilingMB, 8192);
    EXPECT_TRUE(s.touchesHelper());
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(g.record.ceilingMB, 8192);
    EXPECT_EQ(g.record.limited.at(10).megabytes, 8192);
}

TEST(GuardStepSwitch, EventsComeSlowedFirstThenCeilingHitsThenPauses) {
    GuardTimeline g;
    g.tasks = {process(100, 1, "rustc", 2 * GiB)};
    GuardTick danger = critical();
    danger.ceilingMB = 8192;
    g.run(0, 6, 3, danger);
    GuardTick hotDanger = danger;
    hotDanger.level = LoadLevel::critical;
    g.step(9, hotDanger);
    // A confirmed limited process vanished at 7.5 of its 8 GB.
    g.record.limited[70] = OverloadGuard::Limited{"node", 8 * GiB - GiB / 2, true, std::nullopt, 8192, std::nullopt};
    OverloadGuard::Step s = g.step(15, hotDanger);
    const OverloadGuard::Paused tree{100, "rustc", {100}, 2 * GiB, g.at(15)};
    EXPECT_EQ(s.events, (std::vector<Event>{Event::slowed(1), Event::ceilingHit("node", 8 * GiB - GiB / 2),
                                            Event::paused(tree)}));
}

}  // namespace

}  // namespace guardStepSwitchTest
