/*
 * Applies steps of the overload guard to real process trees and checks the process states, the
 * refusals returned, the start ticks kept in the guard's state and the action log. SleepTree
 * provides three processes to stop and continue, and NoCgroups provides hands whose demotions must
 * fail. The tests put the state in place before calling apply, since apply reads it and changes
 * it: pausing records start ticks, and a later resume depends on them. The last tests cover
 * undoing a stored state after the guard is gone.
 */
#include "VantorCore/Guard/GuardActions.hpp"

#include "Platform/Files.hpp"
#include "Platform/ProcessSignals.hpp"
#include "ChildProcess.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Queue/LiveProcesses.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <gtest/gtest.h>

namespace guardActionsTest {

namespace {

// A shell with two sleeping children: a job tree of three processes.
class SleepTree {
public:
    // The shell starts its sleepers only after it is running, so the constructor polls the process
    // table until all three are seen. A test should still check the size before it relies on the
    // third.
    SleepTree()
        : child_([] { ::execl("/bin/sh", "sh", "-c", "sleep 100 & sleep 100 & wait", static_cast<char*>(nullptr)); }) {
        waitUntil([&] {
            pids_ = JobQueue::processTree(child_.pid(), JobQueue::parentTable());
            return pids_.size() == 3;
        });
    }
    // Runs before child_ is destroyed, so a test that fails with the tree stopped does not leave
    // it that way; SIGCONT does nothing to a process already running.
    ~SleepTree() {
        for (std::int32_t pid : pids_) ::kill(pid, SIGCONT);
    }
    const std::vector<std::int32_t>& pids() const { return pids_; }

private:
    LiveChild child_;
    // The tests take the first pid as the root of the tree and the second as a process below it.
    std::vector<std::int32_t> pids_;
};

// Polls because a signal takes effect some time after kill returns.
bool allIn(const std::vector<std::int32_t>& pids, char state) {
    return waitUntil([&] {
        return std::all_of(pids.begin(), pids.end(), [&](std::int32_t p) { return processState(p) == state; });
    }, 5);
}

// Asks for the absence of 'T' and not for a certain state, since a continued process may be
// sleeping or running.
bool noneStopped(const std::vector<std::int32_t>& pids) {
    return waitUntil([&] {
        return std::none_of(pids.begin(), pids.end(), [&](std::int32_t p) { return processState(p) == 'T'; });
    }, 5);
}

// Hands whose cgroups lie in an empty folder: demoting is refused there.
struct NoCgroups {
    TestFolder folder;
    // The cgroup folder is never made, so no v2 tree is found, while /proc is the real one. The
    // order of the members matters: priority uses folder, and hands uses priority.
    BackgroundPriority priority{BackgroundPriority::Setup{{folder / "cgroup", "/proc"}, folder / "data", [](pid_t) -> std::string {
        throw Cgroups::CgroupError("no service manager");
    }}};
    GuardActions::Hands hands{priority, folder / "data" / "actions.jsonl"};
};

OverloadGuard::Step pausing(const std::vector<std::int32_t>& pids) {
    OverloadGuard::Step step;
    step.pause = pids;
    return step;
}

OverloadGuard::Step resuming(const std::vector<std::int32_t>& pids) {
    OverloadGuard::Step step;
    step.resume = pids;
    return step;
}

}  // namespace

TEST(GuardActions, PauseStopsTheWholeTreeAndResumeContinuesIt) {
    SleepTree tree;
    ASSERT_EQ(tree.pids().size(), 3u);
    NoCgroups none;
    OverloadGuard state;
    state.paused = {OverloadGuard::Paused{tree.pids()[0], "sleep", tree.pids(), 1, Clock::now()}};

    EXPECT_TRUE(GuardActions::apply(pausing(tree.pids()), state, none.hands).empty());
    EXPECT_TRUE(allIn(tree.pids(), 'T'));
    // The state had no ticks before; apply records them when it stops the processes, so that a
    // resume can recognise them.
    ASSERT_TRUE(state.startTicks);
    EXPECT_EQ(state.startTicks->size(), 3u);
    EXPECT_EQ(state.startTicks->at(tree.pids()[1]), *ProcessSignals::startTicks(tree.pids()[1]));

    // Cleared before the resume, because the ticks are kept only for processes the state still
    // holds.
    state.paused.clear();
    EXPECT_TRUE(GuardActions::apply(resuming(tree.pids()), state, none.hands).empty());
    EXPECT_TRUE(noneStopped(tree.pids()));
    EXPECT_FALSE(state.startTicks) << "ticks of processes the record no longer holds are dropped";
}

TEST(GuardActions, APidInBothPauseAndResumeEndsRunning) {
    SleepTree tree;
    NoCgroups none;
    OverloadGuard state;
    OverloadGuard::Step step = pausing(tree.pids());
    step.resume = tree.pids();
    GuardActions::apply(step, state, none.hands);
    // Shows that the pauses of a step are carried out before its resumes; the other way round the
    // tree would stay stopped.
    EXPECT_TRUE(noneStopped(tree.pids()));
}

TEST(GuardActions, AResumeActsOnlyOnTheProcessThatWasPaused) {
    SleepTree tree;
    NoCgroups none;
    const std::int32_t pid = tree.pids()[1];
    ::kill(pid, SIGSTOP);
    ASSERT_TRUE(allIn({pid}, 'T'));

    // The stored state names the pid with another process's start: a reused pid.
    OverloadGuard state;
    // One tick off the real start: the pid fits, the process does not.
    state.startTicks = std::map<std::int32_t, std::uint64_t>{{pid, *ProcessSignals::startTicks(pid) + 1}};
    GuardActions::apply(resuming({pid}), state, none.hands);
    EXPECT_TRUE(allIn({pid}, 'T'));

    // Without any recorded start the guard never stopped it: refused and logged.
    OverloadGuard unknown;
    // Unlike a start that does not match, a missing one has to come back as a refusal with its
    // reason.
    const auto refusals = GuardActions::apply(resuming({pid}), unknown, none.hands);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].reason, "no start time recorded for it");
    EXPECT_TRUE(allIn({pid}, 'T'));

    OverloadGuard same;
    // With the true start recorded, the same resume goes through, so the start alone made the
    // difference above.
    same.startTicks = std::map<std::int32_t, std::uint64_t>{{pid, *ProcessSignals::startTicks(pid)}};
    GuardActions::apply(resuming({pid}), same, none.hands);
    EXPECT_TRUE(noneStopped({pid}));
}

TEST(GuardActions, NeverActsOnPidOneAndBelowNorOnItself) {
    NoCgroups none;
    OverloadGuard state;
    OverloadGuard::Step step;
    step.demote = {0, 1, ::getpid()};
    step.pause = {-1, 0, 1, ::getpid()};
    step.resume = {-1, 1};
    const auto refusals = GuardActions::apply(step, state, none.hands);
    // One refusal for each pid: 3 to demote, 4 to pause and 2 to resume.
    EXPECT_EQ(refusals.size(), 9u);
    EXPECT_EQ(processState(::getpid()), 'R');
    EXPECT_FALSE(state.startTicks);
    // Logged, one line per action.
    EXPECT_EQ(VantorStore::tailActions(none.hands.actionLog, 1 << 20).size(), 3u);
}

TEST(GuardActions, AnEmptyStepOrAGonePidDoesNothingAndLogsNothing) {
    NoCgroups none;
    OverloadGuard state;
    EXPECT_TRUE(GuardActions::apply(OverloadGuard::Step{}, state, none.hands).empty());
    OverloadGuard::Step gone;
    // An ended process is no refusal, since there is nothing left to act on.
    gone.demote = {reapedPid()};
    gone.pause = gone.demote;
    EXPECT_TRUE(GuardActions::apply(gone, state, none.hands).empty());
    // Not even an empty log may be created.
    EXPECT_FALSE(Files::exists(none.hands.actionLog));
}

TEST(GuardActions, DemotionWithoutCgroupsIsRefusedAndLogged) {
    SleepTree tree;
    NoCgroups none;
    OverloadGuard state;
    OverloadGuard::Step step;
    step.demote = tree.pids();
    const auto refusals = GuardActions::apply(step, state, none.hands);
    // Each of the three pids has its own refusal, while the log below gets a single line for the
    // whole action.
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_NE(refusals[0].reason.find("no cgroup v2"), std::string::npos) << refusals[0].reason;
    const auto logged = VantorStore::tailActions(none.hands.actionLog, 1 << 20);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].kind, "guard_refused");
    EXPECT_EQ(logged[0].name, "demote");
}

TEST(GuardActions, ProcessesToLimitWithoutALeafOfTheirOwnAreRefusedAndLogged) {
    SleepTree tree;
    NoCgroups none;
    OverloadGuard state;
    OverloadGuard::Step step;
    // Both kinds of limit are reported under the one action "limit", so the two refusals share a
    // log line.
    step.limit = {tree.pids()[0]};
    step.guestLimit = {tree.pids()[1]};
    const auto refusals = GuardActions::apply(step, state, none.hands);
    ASSERT_EQ(refusals.size(), 2u);
    for (const GuardActions::Refusal& refusal : refusals) {
        EXPECT_EQ(refusal.action, "limit");
        EXPECT_NE(refusal.reason.find("no cgroup v2"), std::string::npos) << refusal.reason;
    }
    const auto logged = VantorStore::tailActions(none.hands.actionLog, 1 << 20);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].name, "limit");
}

TEST(GuardActions, UndoAllResumesStoppedTreesOfTheStoredStateAndRemovesIt) {
    SleepTree tree;
    NoCgroups none;
    OverloadGuard running;
    // A date the reference form holds exactly, so the state read back compares equal.
    running.paused = {OverloadGuard::Paused{tree.pids()[0], "sleep", tree.pids(), 1, Clock::fromSecondsSinceReference(8e8 + 0.5)}};
    GuardActions::apply(pausing(tree.pids()), running, none.hands);
    ASSERT_TRUE(allIn(tree.pids(), 'T'));
    running.save(none.folder / "data");

    // The undo works from the state read back from disk, as it would after a restart; the
    // comparison makes sure that the ticks came through too.
    std::optional<OverloadGuard> stored = OverloadGuard::load(none.folder / "data");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, running);
    GuardActions::undoAll(stored, none.hands, none.folder / "data");
    EXPECT_TRUE(noneStopped(tree.pids()));
    EXPECT_FALSE(Files::exists(OverloadGuard::url(none.folder / "data")));
    // Without a stored state, and with the file already removed, undoing must simply do nothing.
    GuardActions::undoAll(std::nullopt, none.hands, none.folder / "data");
}

TEST(GuardActions, UndoStepRestoresAscendingAndResumesTreeAfterTree) {
    OverloadGuard stored;
    stored.demoted = {30, 10, 20};
    stored.paused = {OverloadGuard::Paused{50, "b", {50, 51}, 1, Clock::now()},
                     OverloadGuard::Paused{40, "a", {40, 42}, 1, Clock::now()}};
    const OverloadGuard::Step step = GuardActions::undoStep(stored);
    // The demoted pids are sorted, from 30, 10, 20 to 10, 20, 30.
    EXPECT_EQ(step.restore, (std::vector<std::int32_t>{10, 20, 30}));
    // The trees keep their stored order, 50 before 40, and so do the pids inside each tree.
    EXPECT_EQ(step.resume, (std::vector<std::int32_t>{50, 51, 40, 42}));
    EXPECT_TRUE(step.demote.empty() && step.pause.empty());
}

}  // namespace guardActionsTest
