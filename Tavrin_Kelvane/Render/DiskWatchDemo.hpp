#pragma once
// The demonstration readings of the disk-watch, UPS and simulator pictures: internal
// drives from made-up health logs, the UPS on mains and on its battery, and a busy
// simulator, laid over a copy of the run's snapshot in three stages.

#include "VantorCore/Readings/DriveHealth.hpp"
#include "VantorCore/Readings/PowerReading.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <string>
#include <vector>

namespace Render::DiskWatchDemo {

// An NVMe drive whose health log says 300 K, 100 % spare (threshold 10 %), `percentUsed`
// of its endurance used and `mediaErrors` media errors (each 0 to 255).
DriveHealth drive(const std::string& name, int percentUsed, int mediaErrors);

// The internal drives of stage 1 (one worn drive), 2 (media errors) and 3 (three drives).
std::vector<DriveHealth> drives(int stage);
// "Eaton 5E" full on mains (stage 1), or on battery at 64 % with 14 minutes left.
PowerReading ups(int stage);
// The simulator at work: 212 processes, 184 % CPU, 5.6 GB.
AppGroup simulatorApp();

// The snapshot of stage 1 over `found` (which has a sensor report): the stage's drives
// and no external disks, the UPS, and the simulator first among the apps.
VantorSnapshot firstStage(const VantorSnapshot& found);
// Stage 2 or 3 over the snapshot of the stage before.
VantorSnapshot nextStage(VantorSnapshot working, int stage);

}  // namespace Render::DiskWatchDemo
