#pragma once
// Reads the machine's physical state into one SensorReport.
//
// The controller connection (here the hwmon key store) and the list of its temperature
// keys are kept per process, one per sysfs root, under one lock, and so are the machine's
// model and CPU name, which do not change while it runs; everything else is read afresh
// on every call.

#include "Platform/NutClient.hpp"
#include "VantorCore/Readings/Battery.hpp"
#include "VantorCore/Readings/Network.hpp"
#include "VantorCore/Readings/SensorCounters.hpp"
#include "VantorCore/Readings/SensorReport.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace Sensors {

// Where a reading comes from; tests point the roots at fixture trees.
struct Sources {
    std::filesystem::path sysRoot = "/sys";
    std::filesystem::path procRoot = "/proc";
    std::filesystem::path etcRoot = "/etc";
    std::function<std::vector<NetLinks::Address>()> addresses = NetLinks::addresses;
    // Where upsd serves the UPSs.
    Nut::Server ups;

    Network::Sources network() const { return {sysRoot, procRoot, addresses}; }
};

// One full report. Without `since` every rate is 0; with it, rates are over
// now.time − since.time (at least 0.001 s), and a counter that went backwards gives 0.
SensorReport read(const std::optional<SensorCounters>& since, const SensorCounters& now,
                  const Sources& sources = {});

// The fans of the controller; empty without one.
std::vector<FanInfo> fans(const std::filesystem::path& sysRoot = "/sys");
// The controller's "PSTR" (system power in W) when above 0 and below 1000.
std::optional<double> systemWatts(const std::filesystem::path& sysRoot = "/sys");

}  // namespace Sensors
