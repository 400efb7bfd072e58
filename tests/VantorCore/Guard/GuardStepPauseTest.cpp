/*
 * Plays scripted seconds of memory danger and recovery through the guard and checks when trees are
 * paused and continued. A timeline holds the tasks and the guard's record; each step takes a time
 * and a tick, changes the record and returns the lists to carry out. Because the record carries
 * over, the steps of a test must run in time order. The timers under test are 15 s of danger, 30 s
 * between pauses, 30 s of safety, a longest pause of 600 s and a cooldown of 600 s.
 */
#include "GuardTimeline.hpp"

#include <gtest/gtest.h>

namespace guardStepPauseTest {
namespace {

using Event = OverloadGuard::Event;

// X: 2 GiB over two processes; Y: 1.25 GiB; Z: 900 MiB. The load itself stays ok.
GuardTimeline threeTrees() {
    // The sizes decide the order of pauses: X is heaviest, Y still passes the 1 GiB minimum, and Z
    // falls below it.
    GuardTimeline g;
    g.tasks = {process(100, 1, "node", GiB + GiB / 2), process(101, 100, "cargo", GiB / 2),
               process(200, 1, "python3", GiB + GiB / 4), process(300, 1, "swift", 900 * MiB)};
    return g;
}

// The tree is named node after its larger process, 1.5 GiB against 0.5 GiB for cargo. The time
// given is when the pause began, which a later resumed event still carries.
OverloadGuard::Paused treeX(Date since) { return OverloadGuard::Paused{100, "node", {100, 101}, 2 * GiB, since}; }

TEST(GuardStepPause, FifteenSecondsOfDangerPauseTheLargestTreeAtMostOnceInThirtySeconds) {
    GuardTimeline g = threeTrees();
    std::map<double, OverloadGuard::Step> early = g.run(0, 14, 2, critical());
    for (const auto& [t, s] : early) EXPECT_TRUE(s.pause.empty()) << t;

    OverloadGuard::Step s = g.step(15, critical());
    EXPECT_EQ(s.pause, (Pids{100, 101}));
    EXPECT_EQ(g.record.paused, std::vector<OverloadGuard::Paused>{treeX(g.at(15))});
    EXPECT_EQ(g.record.lastPause, g.at(15));
    // A pause starts a slowing phase, and its event comes after `slowed`.
    EXPECT_TRUE(g.record.slowing);
    EXPECT_EQ(g.record.slowingSince, g.at(15));
    // The tree being paused is demoted in the same step, so the count is four and not two.
    EXPECT_EQ(s.demote, (Pids{100, 101, 200, 300}));
    EXPECT_EQ(s.events, (std::vector<Event>{Event::slowed(4), Event::paused(treeX(g.at(15)))}));

    // The next pause is due 30 s after the one at 15, so 44.5 is still too early and 45 is the
    // first moment allowed, although the danger never ceased.
    for (double t : {18.0, 30.0, 44.5}) EXPECT_TRUE(g.step(t, critical()).pause.empty()) << t;
    EXPECT_EQ(g.step(45, critical()).pause, Pids{200});

    // What is left is under 1 GiB: nothing more is paused, however long the danger lasts.
    std::map<double, OverloadGuard::Step> late = g.run(48, 200, 3, critical());
    // The run stops at 200, well before X reaches its longest pause at 615, so no resume
    // interferes.
    for (const auto& [t, step] : late) EXPECT_TRUE(step.pause.empty()) << t;
    // While a tree is paused nothing is released, calm as the load is.
    EXPECT_FALSE(g.record.releasingSince);
}

TEST(GuardStepPause, SwapOutsCountAsDangerAboveAThousandAndAsSafeBelowTwoHundred) {
    struct Case {
        const char* pressure;
        double swapOuts;
        bool danger;
        bool safe;
    };
    // Both limits are strict: exactly 1000 is not yet danger and exactly 200 is not yet safe.
    // Between them neither timer runs. Critical pressure is danger even with no swap-outs, and
    // then the low rate does not make it safe.
    const Case cases[] = {
        {"fair", 1000, false, false},  {"fair", 1000.5, true, false}, {"critical", 0, true, false},
        {"normal", 200, false, false}, {"normal", 199.5, false, true}, {"fair", 0, false, true},
    };
    for (const Case& c : cases) {
        GuardTimeline g;
        GuardTick tick;
        tick.pressure = c.pressure;
        tick.swapOuts = c.swapOuts;
        g.step(0, tick);
        EXPECT_EQ(g.record.deadlySince.has_value(), c.danger) << c.pressure << " " << c.swapOuts;
        EXPECT_EQ(g.record.safeSince.has_value(), c.safe) << c.pressure << " " << c.swapOuts;
    }
}

TEST(GuardStepPause, APausedTreeContinuesAfterThirtySecondsOfSafetyWithoutCooldown) {
    GuardTimeline g = threeTrees();
    g.step(0, critical());
    g.step(15, critical());
    ASSERT_EQ(g.record.paused.size(), 1u);

    GuardTick recovering;
    // The end of danger does not start the safety timer, so the 30 s count from the step at 20 and
    // not from 18: 49.5 is too early, 50 is enough.
    recovering.swapOuts = 250;  // not danger, not yet safe
    g.step(18, recovering);
    EXPECT_FALSE(g.record.safeSince);
    GuardTick safe;
    safe.swapOuts = 100;
    g.step(20, safe);
    EXPECT_TRUE(g.step(49.5, safe).resume.empty());
    OverloadGuard::Step s = g.step(50, safe);
    EXPECT_EQ(s.resume, (Pids{100, 101}));
    EXPECT_EQ(s.events, std::vector<Event>{Event::resumed(treeX(g.at(15)), false)});
    EXPECT_TRUE(g.record.paused.empty());
    EXPECT_TRUE(g.record.cooldowns.empty());
}

// A single tree keeps other pauses out of the picture. Paused at 15, it must be let go at 615 even
// though the danger goes on, and its cooldown then lasts until 1215.
TEST(GuardStepPause, TheLongestPauseEndsWithACooldownOfItsRoot) {
    GuardTimeline g;
    g.tasks = {process(100, 1, "node", GiB + GiB / 2), process(101, 100, "cargo", GiB / 2)};
    g.step(0, critical());
    g.step(15, critical());
    std::map<double, OverloadGuard::Step> held = g.run(18, 612, 3, critical());
    for (const auto& [t, s] : held) EXPECT_TRUE(s.resume.empty()) << t;

    OverloadGuard::Step s = g.step(615, critical());
    EXPECT_EQ(s.resume, (Pids{100, 101}));
    EXPECT_EQ(s.events, std::vector<Event>{Event::resumed(treeX(g.at(15)), true)});
    EXPECT_EQ(g.record.cooldowns, (std::map<std::int32_t, Date>{{100, g.at(1215)}}));
    // The cooldown has to take effect within this very step; otherwise the tree would be stopped
    // again the moment it was continued.
    EXPECT_TRUE(s.pause.empty());

    std::map<double, OverloadGuard::Step> cooling = g.run(618, 1212, 3, critical());
    for (const auto& [t, step] : cooling) EXPECT_TRUE(step.pause.empty()) << t;
    EXPECT_EQ(g.step(1215, critical()).pause, (Pids{100, 101}));
    // The expired entry is removed in the step that pauses the tree again.
    EXPECT_TRUE(g.record.cooldowns.empty());
}

TEST(GuardStepPause, TheOwnerContinuesATreeByHand) {
    GuardTimeline g = threeTrees();
    g.step(0, critical());
    g.step(15, critical());
    // A copy is needed because resumeByOwner changes the record in place; an unknown root must
    // leave it untouched.
    const OverloadGuard before = g.record;

    EXPECT_EQ(g.record.resumeByOwner(999, g.at(20)), OverloadGuard::Step{});
    EXPECT_EQ(g.record, before);

    OverloadGuard::Step s = g.record.resumeByOwner(100, g.at(20));
    EXPECT_EQ(s.resume, (Pids{100, 101}));
    EXPECT_EQ(s.events, std::vector<Event>{Event::resumed(treeX(g.at(15)), false)});
    EXPECT_TRUE(g.record.paused.empty());
    // Unlike a resume after recovery, one by the owner sets a cooldown, 20 + 600 = 620, while its
    // event still carries false.
    EXPECT_EQ(g.record.cooldowns.at(100), g.at(620));

    // Still in danger: the next tree is paused instead, and X not before its cooldown ends.
    EXPECT_EQ(g.step(45, critical()).pause, Pids{200});
    // Y is already paused, X is cooling down and Z is too small, so nothing qualifies.
    EXPECT_TRUE(g.step(75, critical()).pause.empty());
    EXPECT_EQ(g.step(620, critical()).pause, (Pids{100, 101}));
}

TEST(GuardStepPause, ATreeWhoseProcessesExitedIsDroppedSilently) {
    GuardTimeline g = threeTrees();
    g.step(0, critical());
    g.step(15, critical());
    // The first exit merely shrinks the tree to pid 100. Once that is gone too, there is nobody to
    // continue, so neither a resume nor an event may appear.
    g.remove(101);
    g.step(18, critical());
    ASSERT_EQ(g.record.paused.size(), 1u);
    EXPECT_EQ(g.record.paused[0].pids, Pids{100});
    g.remove(100);
    OverloadGuard::Step s = g.step(21, critical());
    EXPECT_TRUE(g.record.paused.empty());
    EXPECT_TRUE(s.resume.empty());
    EXPECT_TRUE(s.events.empty());
}

}  // namespace

}  // namespace guardStepPauseTest
