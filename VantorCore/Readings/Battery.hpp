#pragma once
// The internal battery and the power drawn from the charger, read afresh on every call
// from /sys/class/power_supply. Neither keeps state nor takes a lock.

#include "VantorCore/Readings/SensorReport.hpp"

#include <filesystem>
#include <optional>

namespace Sensors {

// The machine's own battery: the first supply of type "Battery" whose scope is not
// "Device" (a mouse's or a headset's battery has that scope). Nothing on a machine
// without one.
std::optional<SensorReport::Battery> battery(const std::filesystem::path& sysRoot = "/sys");

// Watts drawn from the connected charger: 0 when the machine has chargers but none is
// connected; nothing without a battery, without a charger the kernel knows, when the
// charger does not report its power, or beyond 0 … 499.999 W.
std::optional<double> systemPowerIn(const std::filesystem::path& sysRoot = "/sys");

}  // namespace Sensors
