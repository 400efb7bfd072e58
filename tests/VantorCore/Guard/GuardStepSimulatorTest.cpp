#include "GuardTimeline.hpp"

#include <gtest/gtest.h>

namespace guardStepSimulatorTest {

namespace {

const std::string udid = "8A1B2C3D-1111-2222-3333-444455556666";

// An AI build (10) that tests on a simulator device served by launchd_sim 500, whose
// app (501) is heavy. The simulator's processes are not AI tasks by themselves.
GuardTimeline buildOnSimulator() {
    GuardTimeline g;
    ProcessSample build = process(10, 1, "xcodebuild", 100 * MiB);
    build.arguments = "xcodebuild test -destination id=" + udid;
    ProcessSample service = process(500, 1, "launchd_sim", 10 * MiB, ProcessCategory::system);
    service.arguments = "launchd_sim /home/u/Library/Developer/CoreSimulator/Devices/" + udid +
                        "/data/var/run/launchd_bootstrap.plist";
    g.tasks = {build, service, process(501, 500, "MyApp", 2 * GiB, ProcessCategory::system)};
    return g;
}

GuardTick withNames(GuardTick tick) {
    tick.deviceNames = {{udid, "iPhone 15"}};
    return tick;
}

TEST(GuardStepSimulators, ADeviceUsedByAIWorkIsSlowedAndPausedUnderItsName) {
    GuardTimeline g = buildOnSimulator();
    GuardTick tick = withNames(hot());
    tick.pressure = "critical";
    g.step(0, tick);
    EXPECT_EQ(g.record.aiDevices, std::set<std::string>{udid});
    OverloadGuard::Step slowed = g.step(6, tick);
    EXPECT_EQ(slowed.demote, (Pids{10, 500, 501}));

    OverloadGuard::Step paused = g.step(15, tick);
    EXPECT_EQ(paused.pause, (Pids{500, 501}));
    ASSERT_EQ(g.record.paused.size(), 1u);
    EXPECT_EQ(g.record.paused[0].name, "iPhone 15");
    EXPECT_EQ(g.record.paused[0].root, 500);
}

TEST(GuardStepSimulators, WithSimulatorsOffOrTheGuardOffNoDeviceCounts) {
    for (bool enabled : {true, false}) {
        GuardTimeline g = buildOnSimulator();
        g.record.aiDevices = {udid};
        g.record.turnUDIDs = std::map<std::int32_t, std::vector<std::string>>{{10, {udid}}};
        g.record.turnDevices = std::map<std::int32_t, std::vector<std::int32_t>>{{10, {500}}};
        GuardTick tick = withNames(critical());
        tick.simulators = enabled ? false : true;
        tick.enabled = enabled;
        g.run(0, 30, 3, tick);
        EXPECT_TRUE(g.record.aiDevices.empty()) << enabled;
        EXPECT_FALSE(g.record.turnUDIDs) << enabled;
        EXPECT_FALSE(g.record.turnDevices) << enabled;
        EXPECT_TRUE(g.record.paused.empty()) << enabled;
    }
}

TEST(GuardStepSimulators, ARunningJobKeepsItsDevicesAtNormalPriorityAndIsPausedLast) {
    GuardTimeline g = buildOnSimulator();
    g.tasks.push_back(process(20, 1, "cargo", GiB));  // AI work outside any job
    GuardTick tick = withNames(hot());
    tick.running = {10};
    g.step(0, tick);
    EXPECT_EQ(g.record.turnUDIDs, (std::map<std::int32_t, std::vector<std::string>>{{10, {udid}}}));
    EXPECT_EQ(g.record.turnDevices, (std::map<std::int32_t, std::vector<std::int32_t>>{{10, {500}}}));

    OverloadGuard::Step slowed = g.step(6, tick);
    EXPECT_EQ(slowed.demote, Pids{20});
    EXPECT_EQ(slowed.restore, (Pids{10, 500, 501}));

    // In danger the tree outside the job goes first although the device is heavier; the
    // device is paused only when nothing else is left.
    tick.pressure = "critical";
    g.step(9, tick);
    EXPECT_EQ(g.step(24, tick).pause, Pids{20});
    EXPECT_EQ(g.step(54, tick).pause, (Pids{500, 501}));

    // The job ended: its device bookkeeping goes.
    tick.running = {};
    g.step(57, tick);
    EXPECT_FALSE(g.record.turnUDIDs);
    EXPECT_FALSE(g.record.turnDevices);
}

}  // namespace

}  // namespace guardStepSimulatorTest
