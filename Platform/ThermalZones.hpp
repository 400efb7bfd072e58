#pragma once
// The machine's thermal state from the kernel's thermal zones
// (<sys>/class/thermal/thermal_zone*): how close the hottest zone is to the
// temperatures at which the firmware starts slowing the machine down or shuts it off.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ThermalZones {

enum class State { nominal, fair, serious, critical, unknown };

struct Trip {
    std::string type;  // "passive", "active", "hot", "critical"
    double celsius = 0;
};

struct Zone {
    std::string type;                // the zone's own name, "x86_pkg_temp", "acpitz", ...
    std::optional<double> celsius;   // absent when the sensor cannot be read
    std::vector<Trip> trips;         // only trips with a temperature above 0 °C
};

// The enabled zones in name order; zones switched off ("mode" is "disabled") are left out.
std::vector<Zone> read(const std::filesystem::path& sys);

// The worst state of any zone with a temperature:
// - "critical" at or above a hot or critical trip;
// - "serious" at or above a passive trip (the firmware slows the processor down there);
// - "fair" above 90 % of the lowest passive trip;
// - "nominal" otherwise.
// `unknown` when no zone gives a temperature.
State stateOf(const std::vector<Zone>& zones);

// stateOf(read(sys)).
State state(const std::filesystem::path& sys);

}  // namespace ThermalZones
