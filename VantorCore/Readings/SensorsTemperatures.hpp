#pragma once
// How the sensor report turns raw temperatures into its CPU, GPU and hottest-sensor
// figures.

#include "VantorCore/Readings/SensorReport.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Sensors {

// x rounded to one decimal, halves away from zero.
double rounded(double x);

// One entry per name with the rounded mean of its values, sorted by name. Values not
// above 0 or not below 150 are dropped first.
std::vector<SensorReport::Temperature> averaged(const std::vector<std::pair<std::string, double>>& readings);

// Every temperature sensor of the machine with the value it reads now: hwmon sensors
// named "<chip> <label>" (an unlabelled one by its chip name, "<chip> tempN" from the
// second on), and thermal zones that have no hwmon chip of their own, named by their type.
std::vector<std::pair<std::string, double>> sensorReadings(const std::filesystem::path& sysRoot = "/sys");

struct TemperatureSummary {
    std::optional<double> cpuCelsius;
    std::optional<double> cpuMaxCelsius;
    std::optional<double> gpuCelsius;
    std::optional<double> socMaxCelsius;
    friend bool operator==(const TemperatureSummary&, const TemperatureSummary&) = default;
};

// The four figures from the sensor list and the controller's CPU ("Tp") and GPU values.
// The die sensors of the list (names containing "tdie" or "ACC") set a floor under the
// CPU values: 15 °C, or 25 °C below the coolest plausible die value when that is higher.
TemperatureSummary summarize(const std::vector<SensorReport::Temperature>& temperatures,
                             const std::vector<double>& cpuValues, const std::vector<double>& gpuValues);

}  // namespace Sensors
