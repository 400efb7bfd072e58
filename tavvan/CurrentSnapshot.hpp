#pragma once
// The load snapshot behind the load reports: status.json when it is at most 5 seconds
// old (the application writes it every 3 seconds), else one measured now and written
// back for the next caller.

#include "VantorCore/Snapshot/VantorSnapshot.hpp"

namespace tavvan {

VantorSnapshot currentSnapshot(bool fresh);

}  // namespace tavvan
