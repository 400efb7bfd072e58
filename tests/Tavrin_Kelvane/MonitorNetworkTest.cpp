/*
 * Runs a Monitor whose trail keeper launches a small shell script as its collector, with the trail
 * setting saved as enabled beforehand. The test pumps the event loop until the trail runs and a
 * snapshot exists, then quits the monitor and watches the collector's pid leave /proc.
 */
#include "EventLoop.hpp"
#include "QuietMonitor.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"
#include "Tavrin_Kelvane/NetGuard/NetGuardController.hpp"
#include "Tavrin_Kelvane/NetTrail/NetTrailKeeper.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace monitorNetworkTest {
namespace {

namespace fs = std::filesystem;

// The monitor starts the trail that was left on, asks the guard after every sample, and
// at quit stops the collector, which then ends on its own.
TEST(MonitorNetwork, TheTrailLeftOnRunsFromStartUpUntilQuitAndTheGuardIsMadeAtTheFirstSample) {
    TestFolder folder;
    const fs::path program = folder / "tavvan";
    // exec replaces the shell with cat under the same pid, and cat lives until its standard input
    // reaches end of file.
    std::ofstream(program) << "#!/bin/sh\nexec cat >/dev/null\n";
    fs::permissions(program, fs::perms::owner_all);
    NetTrailSettings on;
    on.enabled = true;
    on.save();

    int guards = 0;
    Monitor::Options options = quietMonitor();
    options.netTrail = [&](Monitor&) {
        NetTrailKeeper::Options trail;
        trail.collector = [program]() -> std::optional<fs::path> { return program; };
        trail.log = [](const VantorStore::Action&) {};
        return std::make_unique<NetTrailKeeper>(trail);
    };
    options.netGuard = [&](Monitor&) {
        ++guards;
        NetGuardController::Options guard;
        guard.preview = true;
        return std::make_unique<NetGuardController>(guard);
    };
    Monitor monitor(options);
    ASSERT_TRUE(pumpUntil([&] { return monitor.netTrail().running() && monitor.snapshot(); }));
    EXPECT_EQ(guards, 1);
    const pid_t pid = monitor.netTrail().collectorPid();
    ASSERT_GT(pid, 0);

    monitor.willTerminate();
    EXPECT_FALSE(monitor.netTrail().running());
    // An exited child keeps its /proc entry until it is reaped, so this wait covers both the exit
    // and the reaping.
    ASSERT_TRUE(pumpUntil([&] { return !fs::exists("/proc/" + std::to_string(pid)); }));
}

}  // namespace
}  // namespace monitorNetworkTest
