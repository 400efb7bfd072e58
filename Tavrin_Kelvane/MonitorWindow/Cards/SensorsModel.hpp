#pragma once
// What the sensors and devices cards show: the temperature rows (the first five sensors
// and the rest behind "Ещё датчиков"), and each device's battery levels.

#include "Tavrin_Kelvane/MonitorWindow/Cards/Row.hpp"
#include "VantorCore/Readings/DeviceBattery.hpp"
#include "VantorCore/Readings/SensorReport.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Cards {

inline constexpr std::size_t sensorsShown = 5;

struct TemperatureRows {
    std::vector<RowModel> shown;    // the three fixed ones known, then the five hottest sensors
    std::vector<RowModel> further;  // the sensors beyond those five
    bool operator==(const TemperatureRows&) const = default;
};
TemperatureRows temperatureRows(const SensorReport& sensors);
// "Ещё датчиков: 1".
std::string moreSensorsText(std::size_t count);

struct DeviceLevel {
    std::optional<std::string> label;  // none, "L", "R" or "футляр"
    int level = 0;
    std::string symbol;  // battery.0percent … battery.100percent
    bool low = false;    // 15 or less: red
    bool operator==(const DeviceLevel&) const = default;
};
// The levels present, in the order main, left, right, case.
std::vector<DeviceLevel> deviceLevels(const DeviceBattery& device);

}  // namespace Cards
