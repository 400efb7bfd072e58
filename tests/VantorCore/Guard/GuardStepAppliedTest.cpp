// The step's decisions carried out on real processes, as the application does after each
// step: stopped trees must come back whichever way the guard lets them go.

#include "ChildProcess.hpp"
#include "GuardTimeline.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Guard/GuardActions.hpp"
#include "VantorCore/Guard/GuardRefusals.hpp"
#include "VantorCore/Queue/LiveProcesses.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace guardStepAppliedTest {

namespace {

// Hands without cgroups (demoting is refused and logged), and a sleeping child that
// the sample calls a 2 GiB AI task.
struct Applied {
    TestFolder folder;
    BackgroundPriority priority{BackgroundPriority::Setup{
        {folder / "cgroup", "/proc"}, folder / "data", [](pid_t) -> std::string {
            throw Cgroups::CgroupError("no service manager");
        }}};
    GuardActions::Hands hands{priority, folder / "data" / "actions.jsonl"};
    LiveChild sleeper{[] { ::execl("/bin/sleep", "sleep", "100", static_cast<char*>(nullptr)); }};
    GuardTimeline g;

    Applied() { g.tasks = {process(sleeper.pid(), 1, "sleep", 2 * GiB)}; }

    OverloadGuard::Step step(double seconds, const GuardTick& tick) {
        OverloadGuard::Step s = g.step(seconds, tick);
        GuardActions::apply(s, g.record, hands);
        return s;
    }

    // Paused after 15 s of memory danger.
    void pause() {
        step(0, critical());
        ASSERT_EQ(step(15, critical()).pause, Pids{sleeper.pid()});
        ASSERT_TRUE(waitUntil([&] { return processState(sleeper.pid()) == 'T'; }, 5));
    }

    bool running() {
        return waitUntil([&] { return processState(sleeper.pid()) != 'T'; }, 5);
    }
};

TEST(GuardStepApplied, SwitchingTheGuardOffContinuesTheTreesItStopped) {
    Applied a;
    a.pause();
    GuardTick off = critical();
    off.enabled = false;
    OverloadGuard::Step s = a.step(18, off);
    EXPECT_EQ(s.resume, Pids{a.sleeper.pid()});
    EXPECT_TRUE(a.running());
    EXPECT_EQ(a.g.record, OverloadGuard{});
}

TEST(GuardStepApplied, TreesContinueWhenMemoryIsSafeAndByTheOwner) {
    {
        Applied a;
        a.pause();
        GuardTick safe;
        a.step(20, safe);
        EXPECT_EQ(a.step(50, safe).resume, Pids{a.sleeper.pid()});
        EXPECT_TRUE(a.running());
    }
    {
        Applied a;
        a.pause();
        OverloadGuard::Step s = a.g.record.resumeByOwner(a.sleeper.pid(), a.g.at(20));
        GuardActions::apply(s, a.g.record, a.hands);
        EXPECT_TRUE(a.running());
    }
}

TEST(GuardStepApplied, ASlowingWhoseDemotionsAllFailedIsNeitherLoggedNorClaimed) {
    // The sleeper's demotion is refused (no cgroups); the other AI task ended before the
    // hands came. Carried out as the application does: refusals withheld, then settled.
    Applied a;
    a.g.tasks.push_back(process(reapedPid(), 1, "cc1plus"));
    GuardRefusals refusals;
    auto carriedOut = [&](double seconds) {
        OverloadGuard::Step s = a.g.step(seconds, hot());
        refusals.settle(s, a.g.record, {});
        const std::vector<GuardActions::Refusal> answer = GuardActions::apply(s, a.g.record, a.hands);
        refusals.note(answer);
        refusals.settle(s, a.g.record, answer);
        return s;
    };
    carriedOut(0);
    const OverloadGuard::Step s = carriedOut(6);
    EXPECT_TRUE(s.events.empty()) << ::testing::PrintToString(s.events);
    EXPECT_TRUE(a.g.record.demoted.empty());
    EXPECT_FALSE(a.g.record.demotedAt);
    EXPECT_TRUE(a.g.record.slowing) << "the machine is still hot";
}

}  // namespace

}  // namespace guardStepAppliedTest
