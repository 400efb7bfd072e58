#include "GuardTimeline.hpp"

#include <gtest/gtest.h>

namespace guardStepReleaseTest {
namespace {

using Event = OverloadGuard::Event;

// Three AI trees demoted at 6, 9 and 12 s: A (100, 101), B (200) and C (300, 301).
GuardTimeline slowedThreeTrees() {
    GuardTimeline g;
    g.tasks = {process(100, 1, "node"), process(101, 100, "cargo")};
    g.step(0, hot());
    g.step(6, hot());
    g.tasks.push_back(process(200, 1, "python3"));
    g.step(9, hot());
    g.tasks.push_back(process(300, 1, "swift"));
    g.tasks.push_back(process(301, 300, "swift-frontend"));
    g.step(12, hot());
    return g;
}

TEST(GuardStepRelease, CalmReleasesTheNewestTreeFirstOneTreePerThirtySeconds) {
    GuardTimeline g = slowedThreeTrees();
    ASSERT_EQ(g.record.demoted, (std::set<std::int32_t>{100, 101, 200, 300, 301}));

    std::map<double, OverloadGuard::Step> calm = g.run(15, 72, 3);
    for (const auto& [t, s] : calm) EXPECT_TRUE(s.isEmpty()) << t;
    EXPECT_FALSE(g.record.releasingSince);

    // Calm for 60 s: the release begins with the tree slowed last.
    OverloadGuard::Step first = g.step(75);
    EXPECT_EQ(g.record.releasingSince, g.at(75));
    EXPECT_EQ(first.restore, (Pids{300, 301}));
    EXPECT_TRUE(first.events.empty());

    EXPECT_TRUE(g.step(90).isEmpty());
    EXPECT_TRUE(g.step(104.5).isEmpty());
    EXPECT_EQ(g.step(105).restore, Pids{200});

    // A child started by a demoted process during the release inherits its state: it is
    // recorded, not demoted again, and goes back with its tree.
    g.tasks.push_back(process(102, 101, "rustc"));
    OverloadGuard::Step child = g.step(110);
    EXPECT_TRUE(child.isEmpty());
    EXPECT_TRUE(g.record.demoted.count(102));
    EXPECT_EQ(g.record.demotedAt->at(102), g.at(6));

    OverloadGuard::Step last = g.step(135);
    EXPECT_EQ(last.restore, (Pids{100, 101, 102}));
    EXPECT_EQ(last.events, std::vector<Event>{Event::restored(6)});
    EXPECT_FALSE(g.record.slowing);
    EXPECT_FALSE(g.record.slowingSince);
    EXPECT_FALSE(g.record.releasingSince);
    EXPECT_FALSE(g.record.lastRelease);
    EXPECT_FALSE(g.record.releasedCount);
    EXPECT_TRUE(g.record.demoted.empty());
}

TEST(GuardStepRelease, HeatForSixSecondsEndsARelease) {
    GuardTimeline g = slowedThreeTrees();
    g.run(15, 75, 3);
    ASSERT_TRUE(g.record.releasingSince);
    ASSERT_EQ(g.record.releasedCount, 2);

    g.step(78, hot());
    EXPECT_TRUE(g.record.releasingSince);
    OverloadGuard::Step s = g.step(84, hot());
    EXPECT_FALSE(g.record.releasingSince);
    EXPECT_FALSE(g.record.releasedCount);
    // Slowing goes on: the released tree is demoted again.
    EXPECT_EQ(s.demote, (Pids{300, 301}));
    EXPECT_TRUE(s.events.empty());
}

TEST(GuardStepRelease, FifteenMinutesOfSlowingReleaseWithAHoldOffThatHeatDoesNotBreak) {
    GuardTimeline g = slowedThreeTrees();
    g.run(15, 903, 3, hot());
    ASSERT_FALSE(g.record.releasingSince);

    OverloadGuard::Step first = g.step(906, hot());
    EXPECT_EQ(g.record.releasingSince, g.at(906));
    EXPECT_EQ(g.record.holdOffUntil, g.at(1506));
    EXPECT_EQ(first.restore, (Pids{300, 301}));
    EXPECT_TRUE(first.demote.empty());

    // Still hot: the release goes on, one tree per 30 s.
    EXPECT_TRUE(g.step(930, hot()).isEmpty());
    EXPECT_EQ(g.step(936, hot()).restore, Pids{200});
    OverloadGuard::Step last = g.step(966, hot());
    EXPECT_EQ(last.restore, (Pids{100, 101}));
    EXPECT_EQ(last.events, std::vector<Event>{Event::restored(5)});
    EXPECT_FALSE(g.record.slowing);

    // No new slowing before the hold-off ends, however long it has been hot.
    std::map<double, OverloadGuard::Step> held = g.run(969, 1503, 3, hot());
    for (const auto& [t, s] : held) EXPECT_TRUE(s.isEmpty()) << t;
    EXPECT_FALSE(g.record.slowing);
    OverloadGuard::Step again = g.step(1506, hot());
    EXPECT_FALSE(g.record.holdOffUntil);
    EXPECT_TRUE(g.record.slowing);
    EXPECT_EQ(again.demote, (Pids{100, 101, 200, 300, 301}));
    EXPECT_EQ(again.events, std::vector<Event>{Event::slowed(5)});
}

TEST(GuardStepRelease, ExitedProcessesAreForgotten) {
    GuardTimeline g = slowedThreeTrees();
    g.remove(200);
    g.remove(301);
    OverloadGuard::Step s = g.step(15, hot());
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(g.record.demoted, (std::set<std::int32_t>{100, 101, 300}));
    EXPECT_EQ(g.record.demotedAt->size(), 3u);
}

}  // namespace

}  // namespace guardStepReleaseTest
