// The watcher's sources on the machine itself. Kept apart from the watcher so that code
// and tests that give their own sources do not link the queue snapshot.

#include "tavvan/JobWatch.hpp"

#include "Platform/Clock.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Guard/SimulatorDevices.hpp"
#include "tavvan/QueueWaiter.hpp"

namespace QueueWaiter {

WatchSources liveWatchSources() {
    WatchSources s;
    s.uptime = Clock::monotonicSeconds;
    s.now = Clock::now;
    s.sample = [](std::int32_t root, const std::vector<int>& outputFDs) {
        return JobProbe::sample(root, outputFDs, std::nullopt);
    };
    s.fileSize = JobProbe::fileSize;
    s.footprint = JobProbe::footprint;
    s.startTime = JobProbe::startTime;
    s.end = JobProbe::end;
    s.settings = QueueGuardSettings::loadShared;
    s.snapshot = snapshot;
    s.simulatorUse = [](const std::vector<std::int32_t>& tree) {
        return JobProbe::simulatorUse(tree, [] {
            return SimulatorDevices::simulatorNames(SimulatorDevices::devicesFolder(Paths::home()));
        });
    };
    s.probing = SimHealth::defaultProbing;
    return s;
}

}  // namespace QueueWaiter
