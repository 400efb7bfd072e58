/*
 * Turns one battery or UPS reading at a time into the Russian texts, symbols and rows of the power
 * card. The functions keep no state, and an optional reading that is absent leaves out its row or
 * estimate instead of showing a placeholder.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/PowerModel.hpp"

#include "Tavrin_Kelvane/DiskPower/DiskPowerTexts.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"

namespace Cards {

StateLabel batteryState(const SensorReport::Battery& battery) {
    // Charging is tested first: a charging battery is normally on AC as well, and would otherwise
    // read as merely running from the mains.
    if (battery.charging) return {"Заряжается", "powerplug"};
    if (battery.onAC) return {"От сети", "powerplug"};
    return {"От аккумулятора", "battery.75"};
}

std::optional<std::string> batteryEstimate(const SensorReport::Battery& battery) {
    if (!battery.minutesLeft || *battery.minutesLeft < 1) return std::nullopt;
    const int minutes = *battery.minutesLeft;
    // Whole hours, then the minutes left over, without padding: 95 gives 1 ч 35 мин and 45 gives 0
    // ч 45 мин.
    return std::string(battery.charging ? "до полной " : "осталось ") + std::to_string(minutes / 60) + " ч " +
           std::to_string(minutes % 60) + " мин";
}

std::vector<RowModel> batteryRows(const SensorReport::Battery& battery) {
    std::vector<RowModel> rows;
    if (battery.healthPercent) rows.push_back({"Состояние", std::to_string(*battery.healthPercent) + "%", std::nullopt, {}});
    if (battery.cycleCount) rows.push_back({"Циклы", std::to_string(*battery.cycleCount), std::nullopt, {}});
    if (battery.celsius) rows.push_back({"Температура", cutText(*battery.celsius) + " °C", std::nullopt, {}});
    if (battery.adapterWatts)
        rows.push_back({"Блок питания", std::to_string(*battery.adapterWatts) + " Вт", std::nullopt, {}});
    return rows;
}

// The isolates keep a name in a right-to-left script from reordering the text around it.
std::string upsTitle(const PowerReading& ups) { return "ИБП \u2068" + ups.name + "\u2069"; }

StateLabel upsState(const PowerReading& ups) {
    return {describePowerState(ups), ups.onBattery ? "bolt.slash" : "powerplug"};
}

std::optional<std::string> upsEstimate(const PowerReading& ups) {
    if (!ups.minutesLeft) return std::nullopt;
    return "примерно " + std::to_string(*ups.minutesLeft) + " мин";
}

std::string wattsNowText(double watts) { return fixedText(watts, 1) + " Вт"; }

}  // namespace Cards
