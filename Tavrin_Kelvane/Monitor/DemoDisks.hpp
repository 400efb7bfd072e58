#pragma once
// The external disks the documentation pictures may add to a render's samples: three USB
// hard disks in different states, one still waiting for its reading and one without SMART.

#include "Platform/Clock.hpp"
#include "VantorCore/Readings/MonitorExtras.hpp"

#include <optional>

namespace DemoDisks {

// Whether the environment's VANTOR_RENDER_DISK_DEMO asks for them: exactly "1".
bool requested(const char* value);

// Appends the three disks after the scanned ones, makes one disk the waiting one and one
// more a disk without SMART; `now` dates the readings.
void add(MonitorExtras& extras, Date now);

}  // namespace DemoDisks
