/*
 * Checks when JobProbe counts a job as held, first with isHeld over a hand-written process table,
 * then with JobProbe::sample on real child processes. The live tests either pass the held set in
 * or leave it out, in which case sample works it out from the guard file in the test folder and
 * from a callback that names guest pids. A test that needs guard state must save it before it
 * samples, because the file is the only way that state reaches the probe.
 */
#include "VantorCore/Queue/JobProbe.hpp"

#include "LiveProcesses.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace jobProbeHeldTest {
namespace {

using Pids = std::set<std::int32_t>;

OverloadGuard::Paused pausedTree(std::int32_t root) {
    return OverloadGuard::Paused{root, "tree", {root}, 1 << 30, Clock::now()};
}

TEST(JobProbeHeld, DecisionOverAProcessTable) {
    // 10 is the tool holding the turn, 20 the job's root with child 21; 30 is a stopped
    // simulator service process of the job's device, 40 a stopped stranger.
    const JobProbe::ProcessStates table{
        {10, {1, false, 0}}, {20, {10, false, 0}}, {21, {20, true, 0}}, {30, {1, true, 0}}, {40, {1, true, 0}}, {41, {1, false, 0}}};
    // Of the job's own processes 20 runs and 21 is stopped. 30, 40 and 41 lie outside the tree, so
    // they can count only through the guard's state.
    const std::vector<std::int32_t> tree{20, 21};
    OverloadGuard device;
    device.paused = {pausedTree(30)};
    // The key 10 is the parent of root 20 in the table, which is how the job is tied to its turn.
    // 31 is not in the table at all; finding 30 stopped is enough.
    device.turnDevices = std::map<std::int32_t, std::vector<std::int32_t>>{{10, {31, 30}}};
    OverloadGuard otherTurn = device;
    // 11 is not the parent of 20, so the same stopped and paused 30 no longer concerns this job.
    otherTurn.turnDevices = std::map<std::int32_t, std::vector<std::int32_t>>{{11, {30}}};
    OverloadGuard runningDevice = device;
    // The guard lists 41 as paused and turn 10 owns it, but the table shows it running, and the
    // table wins.
    runningDevice.paused = {pausedTree(41)};
    runningDevice.turnDevices = std::map<std::int32_t, std::vector<std::int32_t>>{{10, {41}}};

    struct Case {
        const char* what;
        JobProbe::ProcessStates table;
        Pids held;
        const OverloadGuard* stored;
        bool stopped;
    };
    // With an empty table no stop can be looked up, so a held set that is not empty decides alone:
    // 999 gives true although it is not in the tree. With a table a held pid must also be stopped
    // and belong to the job: 21 passes, 20 runs, 40 is a stranger.
    const Case cases[] = {
        {"no table, nothing held", {}, {}, nullptr, false},
        {"no table, something held", {}, {999}, nullptr, true},
        {"a held process of the tree is stopped", table, {21}, nullptr, true},
        {"a held process of the tree runs", table, {20}, nullptr, false},
        {"a stopped process of the tree is not held", table, {40}, nullptr, false},
        {"the paused device of the job's turn", table, {30}, &device, true},
        {"a paused device of another turn", table, {30}, &otherTurn, false},
        {"the job's device is paused but running", table, {41}, &runningDevice, false},
        {"without the stored state no device counts", table, {30}, nullptr, false},
    };
    for (const Case& c : cases) EXPECT_EQ(JobProbe::isHeld(20, tree, c.table, c.held, c.stored), c.stopped) << c.what;
    // A root that is gone has no parent to look up.
    EXPECT_FALSE(JobProbe::isHeld(99, {99}, table, {30}, &device));
}

class JobProbeHeldLive : public ::testing::Test {
protected:
    void SetUp() override {
        ::kill(stopped.pid(), SIGSTOP);
        // kill() can return before the stop shows, so a test that sampled at once might still see
        // the child running.
        ASSERT_TRUE(waitUntil([&] { return processState(stopped.pid()) == 'T'; }));
    }

    // The callback keeps its own copy of the set, since it is called after this function has
    // returned.
    JobProbe::HeldSources sources(Pids guests) const {
        return JobProbe::HeldSources{folder.path(), [guests] { return guests; }};
    }
    // The nullopt is what makes sample consult the sources; an empty set would count as an answer.
    bool stoppedFromFiles(std::int32_t root, Pids guests = {}) const {
        return JobProbe::sample(root, {}, std::nullopt, sources(std::move(guests))).sample.stopped;
    }

    TestFolder folder;
    LiveChild stopped{[] { pauseForever(); }};
    LiveChild running{[] { pauseForever(); }};
};

TEST_F(JobProbeHeldLive, AGivenHeldSetDecides) {
    const JobProbe::HeldSources unused{folder.path(), [] { return Pids{}; }};
    EXPECT_TRUE(JobProbe::sample(stopped.pid(), {}, Pids{stopped.pid()}, unused).sample.stopped);
    EXPECT_FALSE(JobProbe::sample(stopped.pid(), {}, Pids{}, unused).sample.stopped);
    EXPECT_FALSE(JobProbe::sample(running.pid(), {}, Pids{running.pid()}, unused).sample.stopped);
}

TEST_F(JobProbeHeldLive, WithoutAHeldSetTheGuardFileAndGuestJobsDecide) {
    // Being stopped is not enough: nobody claims this child yet.
    EXPECT_FALSE(stoppedFromFiles(stopped.pid()));
    EXPECT_TRUE(stoppedFromFiles(stopped.pid(), {stopped.pid()}));

    OverloadGuard g;
    g.paused = {pausedTree(stopped.pid())};
    g.save(folder.path());
    // Shows that the file can be read back, so the false expected for `running` below does not
    // come from a missing state.
    ASSERT_TRUE(OverloadGuard::load(folder.path()));
    EXPECT_TRUE(stoppedFromFiles(stopped.pid()));
    EXPECT_FALSE(stoppedFromFiles(running.pid()));
}

TEST_F(JobProbeHeldLive, AJobWhoseSimulatorDeviceTheGuardPausedIsHeld) {
    // The job's root is `running`; this process holds its turn; `stopped` serves its device.
    OverloadGuard g;
    g.paused = {pausedTree(stopped.pid())};
    // LiveChild forks from this process, so getpid() is the parent that the probe finds for
    // `running`.
    g.turnDevices = std::map<std::int32_t, std::vector<std::int32_t>>{{::getpid(), {stopped.pid()}}};
    g.save(folder.path());
    EXPECT_TRUE(stoppedFromFiles(running.pid()));
    // Only the state read from the file knows the devices.
    EXPECT_FALSE(JobProbe::sample(running.pid(), {}, Pids{stopped.pid()}, sources({})).sample.stopped);

    // Only the key changes. The next pid is not the parent of `running`, so the device belongs to
    // another turn.
    g.turnDevices = std::map<std::int32_t, std::vector<std::int32_t>>{{::getpid() + 1, {stopped.pid()}}};
    g.save(folder.path());
    EXPECT_FALSE(stoppedFromFiles(running.pid()));
}

}  // namespace

}  // namespace jobProbeHeldTest
