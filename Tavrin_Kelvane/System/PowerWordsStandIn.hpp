#pragma once
// stand-in until merge: the power wording shared with the disk and power windows.

#include "VantorCore/Readings/PowerReading.hpp"

#include <optional>
#include <string>

namespace powerWordsStandIn {

// "ИБП <name> · 80% · от электросети · примерно 25 мин".
std::string describePowerSource(const PowerReading& reading);
// When the system shuts down on the UPS, or none when no threshold is set.
std::optional<std::string> describeUPSShutdown(const PowerReading& reading);

}  // namespace powerWordsStandIn
