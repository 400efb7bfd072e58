#pragma once
// What the power card shows: the battery's state and time estimate, its condition rows,
// the UPS block's texts and the power draw now.

#include "Tavrin_Kelvane/MonitorWindow/Cards/Row.hpp"
#include "VantorCore/Readings/PowerReading.hpp"
#include "VantorCore/Readings/SensorReport.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Cards {

struct StateLabel {
    std::string text;
    std::string symbol;
    bool operator==(const StateLabel&) const = default;
};
// "Заряжается", "От сети" (both with the plug) or "От аккумулятора".
StateLabel batteryState(const SensorReport::Battery& battery);
// "до полной 1 ч 35 мин" while charging, else "осталось …"; none under a minute or unknown.
std::optional<std::string> batteryEstimate(const SensorReport::Battery& battery);
std::vector<RowModel> batteryRows(const SensorReport::Battery& battery);

// "ИБП " and the name between first-strong isolates.
std::string upsTitle(const PowerReading& ups);
StateLabel upsState(const PowerReading& ups);
// "примерно 12 мин"; none when the minutes are unknown.
std::optional<std::string> upsEstimate(const PowerReading& ups);

// "12.5 Вт".
std::string wattsNowText(double watts);

}  // namespace Cards
