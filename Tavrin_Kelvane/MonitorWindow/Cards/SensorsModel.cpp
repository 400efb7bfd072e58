/*
 * Turns sensor and device readings into plain rows and level records for the cards to draw.
 * Temperatures are split into a shown and a further list, while battery levels pass through one
 * helper that skips absent ones and picks symbol and warning.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/SensorsModel.hpp"

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"

namespace Cards {

TemperatureRows temperatureRows(const SensorReport& sensors) {
    TemperatureRows rows;
    const auto fixed = [&](const char* label, const std::optional<double>& celsius) {
        if (celsius) rows.shown.push_back({label, roundedCelsiusText(*celsius), std::nullopt, {}});
    };
    fixed("Процессор, в среднем", sensors.cpuCelsius);
    fixed("Процессор, самый горячий", sensors.cpuMaxCelsius);
    fixed("Видео", sensors.gpuCelsius);
    const std::vector<SensorReport::Temperature> sorted = hottestFirst(sensors.temperatures);
    // The fixed rows do not count towards sensorsShown: with all three known and eight sensors,
    // shown gets 3 + 5 rows and further gets 3.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        (i < sensorsShown ? rows.shown : rows.further)
            .push_back({sorted[i].name, roundedCelsiusText(sorted[i].celsius), std::nullopt, {}});
    return rows;
}

std::string moreSensorsText(std::size_t count) { return "Ещё датчиков: " + std::to_string(count); }

std::vector<DeviceLevel> deviceLevels(const DeviceBattery& device) {
    std::vector<DeviceLevel> levels;
    const auto add = [&](std::optional<std::string> label, const std::optional<int>& level) {
        if (!level) return;
        // Each limit belongs to the lower step: 15 is battery.0percent and low, 16 is
        // battery.25percent, 71 is battery.100percent.
        const int l = *level;
        const char* symbol = l <= 15 ? "battery.0percent"
                             : l <= 40 ? "battery.25percent"
                             : l <= 70 ? "battery.75percent"
                                       : "battery.100percent";
        levels.push_back({std::move(label), l, symbol, l <= 15});
    };
    add(std::nullopt, device.percent);
    add("L", device.left);
    add("R", device.right);
    add("футляр", device.caseLevel);
    return levels;
}

}  // namespace Cards
