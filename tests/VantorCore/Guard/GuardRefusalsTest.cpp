// Refused guard actions over scripted steps: what the state and the events may claim
// once the hands answered, and what is never handed over again.

#include "GuardTimeline.hpp"
#include "VantorCore/Guard/GuardRefusals.hpp"

#include <gtest/gtest.h>

namespace guardRefusalsTest {

namespace {

using Event = OverloadGuard::Event;

GuardActions::Refusal refused(const std::string& action, std::int32_t pid) {
    return GuardActions::Refusal{action, pid, "no cgroup v2 hierarchy at /sys/fs/cgroup"};
}

// Carries a step out as the application does: earlier refusals withheld first, then
// the hands' answer noted and settled.
struct Guarded {
    GuardTimeline g;
    GuardRefusals refusals;

    OverloadGuard::Step step(double seconds, const GuardTick& tick, const std::vector<GuardActions::Refusal>& answer = {}) {
        OverloadGuard::Step s = g.step(seconds, tick);
        refusals.settle(s, g.record, {});
        refusals.note(answer);
        refusals.settle(s, g.record, answer);
        return s;
    }
};

std::vector<Event> slowedAndRestored(const std::vector<Event>& events) {
    std::vector<Event> kept;
    for (const Event& e : events) {
        if (e.as<Event::Slowed>() || e.as<Event::Restored>()) kept.push_back(e);
    }
    return kept;
}

}  // namespace

TEST(GuardRefusals, ARefusedDemotionIsNotClaimedNotCountedAndNotHandedOverAgain) {
    Guarded r;
    r.g.tasks = {process(50, 1, "claude", 0, ProcessCategory::aiAgent), process(100, 50, "cc1plus"),
                 process(101, 50, "ld")};
    r.step(0, hot());
    r.g.record.startTicks = std::map<std::int32_t, std::uint64_t>{{100, 7}, {101, 8}};  // taken by the hands

    OverloadGuard::Step s = r.step(6, hot(), {refused("demote", 101)});
    EXPECT_EQ(s.demote, Pids{100});
    EXPECT_EQ(s.events, std::vector<Event>{Event::slowed(1)});
    EXPECT_EQ(r.g.record.demoted, (std::set<std::int32_t>{100}));
    EXPECT_FALSE(r.g.record.demotedAt->count(101));
    EXPECT_EQ(r.g.record.startTicks, (std::map<std::int32_t, std::uint64_t>{{100, 7}}));

    // Both refused: nothing slowed, nothing claimed, no line; later steps never ask again.
    Guarded all;
    all.g.tasks = r.g.tasks;
    all.step(0, hot());
    s = all.step(6, hot(), {refused("demote", 100), refused("demote", 101)});
    EXPECT_TRUE(s.demote.empty());
    EXPECT_TRUE(s.events.empty());
    EXPECT_TRUE(all.g.record.demoted.empty());
    EXPECT_TRUE(all.g.record.slowing) << "the machine is still hot";
    for (double t : {9.0, 12.0}) {
        s = all.step(t, hot());
        EXPECT_TRUE(s.isEmpty()) << t;
        EXPECT_TRUE(s.events.empty()) << t;
        EXPECT_TRUE(all.g.record.demoted.empty()) << t;
    }
    // Once calm, the release has nothing to give back and says nothing.
    bool restoredLine = false;
    for (double t = 15; t <= 120; t += 3) restoredLine |= !slowedAndRestored(all.step(t, GuardTick{}).events).empty();
    EXPECT_FALSE(restoredLine);
    EXPECT_FALSE(all.g.record.slowing);
    EXPECT_FALSE(all.g.record.hasState());
}

TEST(GuardRefusals, TheSlowedCountIsWhatTheHandsDemoted) {
    Guarded r;
    r.g.tasks = {process(50, 1, "claude", 0, ProcessCategory::aiAgent), process(100, 50, "cc1plus"),
                 process(101, 50, "ld"), process(102, 50, "as")};
    r.step(0, hot());
    OverloadGuard::Step s = r.g.step(6, hot());
    ASSERT_EQ(s.events, std::vector<Event>{Event::slowed(3)});
    r.refusals.settle(s, r.g.record, {});
    // 101 ended before the hands came, 102 was refused: one process was demoted.
    r.g.record.demoted.erase(101);
    const std::vector<GuardActions::Refusal> answer = {refused("demote", 102)};
    r.refusals.note(answer);
    r.refusals.settle(s, r.g.record, answer);
    EXPECT_EQ(s.events, std::vector<Event>{Event::slowed(1)});
    EXPECT_EQ(r.g.record.demoted, (std::set<std::int32_t>{100}));
}

TEST(GuardRefusals, AProcessThatEndedIsForgottenSoItsPidMayBeActedOnAgain) {
    GuardRefusals refusals;
    refusals.note({refused("demote", 100), refused("pause", 101), refused("pause", 102)});
    refusals.keepLive({101, 300});
    EXPECT_TRUE(refusals.of("demote").empty());
    EXPECT_EQ(refusals.of("pause"), (std::set<std::int32_t>{101}));
    refusals.keepLive({});
    EXPECT_TRUE(refusals.empty());
}

TEST(GuardRefusals, ATreeNoneOfWhoseProcessesStoppedIsNotPausedNorLogged) {
    auto pausedEvents = [](const OverloadGuard::Step& s) {
        std::vector<OverloadGuard::Paused> trees;
        for (const Event& e : s.events)
            if (auto p = e.as<Event::PausedTree>()) trees.push_back(p->tree);
        return trees;
    };
    for (bool both : {true, false}) {
        SCOPED_TRACE(both ? "both refused" : "one refused");
        Guarded r;
        // One tree: a compiler and the linker it started, 2 GiB together.
        r.g.tasks = {process(50, 1, "claude", 0, ProcessCategory::aiAgent), process(100, 50, "cc1plus", GiB),
                     process(101, 100, "ld", GiB)};
        r.step(0, critical());
        std::vector<GuardActions::Refusal> answer = {refused("pause", 101)};
        if (both) answer.push_back(refused("pause", 100));
        OverloadGuard::Step s = r.step(15, critical(), answer);
        if (both) {
            EXPECT_TRUE(r.g.record.paused.empty());
            EXPECT_TRUE(pausedEvents(s).empty());
            EXPECT_TRUE(s.pause.empty());
        } else {
            ASSERT_EQ(r.g.record.paused.size(), 1u);
            EXPECT_EQ(r.g.record.paused[0].pids, Pids{100});
            ASSERT_EQ(pausedEvents(s).size(), 1u);
            EXPECT_EQ(pausedEvents(s)[0].pids, Pids{100});
            EXPECT_EQ(s.pause, Pids{100});
        }
        // A later pause of the same tree leaves the refused processes out before the hands see them.
        s = r.step(15 + 601, critical());
        for (std::int32_t pid : s.pause) EXPECT_NE(pid, 101);
        for (const OverloadGuard::Paused& tree : r.g.record.paused) EXPECT_EQ(std::count(tree.pids.begin(), tree.pids.end(), 101), 0);
    }
}

TEST(GuardRefusals, TheRestoredCountLeavesOutRestoresThatWereRefused) {
    // Two trees slowed together; calm for a minute, then released one tree every 30 s.
    Guarded r;
    r.g.tasks = {process(50, 1, "claude", 0, ProcessCategory::aiAgent), process(100, 50, "cc1plus"),
                 process(60, 1, "claude", 0, ProcessCategory::aiAgent), process(200, 60, "cc1plus")};
    r.step(0, hot());
    ASSERT_EQ(r.step(6, hot()).events, std::vector<Event>{Event::slowed(2)});

    std::vector<Event> events;
    for (double t = 9; t <= 120; t += 3) {
        OverloadGuard::Step s = r.g.step(t, GuardTick{});
        std::vector<GuardActions::Refusal> answer;
        if (!s.restore.empty() && s.restore.front() == 200) answer.push_back(refused("restore", 200));
        r.refusals.note(answer);
        r.refusals.settle(s, r.g.record, answer);
        for (const Event& e : slowedAndRestored(s.events)) events.push_back(e);
    }
    EXPECT_EQ(events, std::vector<Event>{Event::restored(1)});
    EXPECT_FALSE(r.g.record.slowing);

    // Every restore refused: no line at all.
    Guarded none;
    none.g.tasks = r.g.tasks;
    none.step(0, hot());
    none.step(6, hot());
    events.clear();
    for (double t = 9; t <= 120; t += 3) {
        OverloadGuard::Step s = none.g.step(t, GuardTick{});
        std::vector<GuardActions::Refusal> answer;
        for (std::int32_t pid : s.restore) answer.push_back(refused("restore", pid));
        none.refusals.note(answer);
        none.refusals.settle(s, none.g.record, answer);
        for (const Event& e : slowedAndRestored(s.events)) events.push_back(e);
    }
    EXPECT_TRUE(events.empty());
}

}  // namespace guardRefusalsTest
