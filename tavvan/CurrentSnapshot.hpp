#pragma once
// The load snapshot behind the load reports: status.json when it is at most 5 seconds
// old (the application writes it every 3 seconds), else one measured now and written
// back for the next caller.

#include "VantorCore/Snapshot/VantorSnapshot.hpp"

namespace tavvan {

VantorSnapshot currentSnapshot(bool fresh);

// status.json when at most `maxAge` seconds old, else a measurement over `seconds`,
// written back for the next caller.
VantorSnapshot storedOrMeasured(double maxAge, double seconds);

}  // namespace tavvan
