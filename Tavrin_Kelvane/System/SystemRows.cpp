/*
 * Turns a sensor report into the ordered rows that the system section displays. systemRows() adds
 * a row for each optional reading that is present, with disk and uptime always included, while
 * fanRows() covers the fans separately so that a caller can show them alone.
 */
#include "Tavrin_Kelvane/System/SystemRows.hpp"

#include "Tavrin_Kelvane/Fans/FanTexts.hpp"
#include "Tavrin_Kelvane/DiskPower/DiskPowerTexts.hpp"
#include "Tavrin_Kelvane/System/SystemTexts.hpp"

std::vector<SystemRow> systemRows(const SensorReport& s, const std::optional<ZombieReport>& zombies) {
    std::vector<SystemRow> rows;
    if (s.cpuCelsius) rows.push_back({"temperature", "thermometer.medium", temperatureLineText(s, *s.cpuCelsius), {}, false});
    if (s.systemWatts) rows.push_back({"power", "bolt", powerLineText(*s.systemWatts, s.battery), {}, false});
    if (s.battery) {
        rows.push_back({"battery", s.battery->charging ? "battery.100.bolt" : "battery.75", batteryLineText(*s.battery), {},
                        false});
    }
    if (s.ups) {
        rows.push_back({"ups", s.ups->onBattery ? "bolt.slash" : "powerplug", describePowerSource(*s.ups),
                        upsHelp(*s.ups), s.ups->onBattery});
    }
    // Three cases: with no connection list the row gives the total traffic, an empty list means no
    // network, and a filled list gives one row per connection.
    if (!s.connections) {
        rows.push_back({"network", "arrow.up.arrow.down", networkSummaryText(s.networkInBytesPerSec, s.networkOutBytesPerSec),
                        {}, false});
    } else if (s.connections->empty()) {
        rows.push_back({"network", "network.slash", "Нет сетевого подключения", {}, false});
    } else {
        // Passed to connectionText() so that its wording can depend on whether other connections
        // are listed too.
        const bool several = s.connections->size() > 1;
        for (const NetworkConnection& link : *s.connections) {
            // The interface name makes the key distinct for each connection, where a shared
            // "network" key could not tell two of them apart.
            rows.push_back({"link:" + link.bsdName, std::string(connectionSymbol(link.kind)), connectionText(link, several),
                            connectionHelp(link), false});
        }
    }
    rows.push_back({"disk", "internaldrive", diskLineText(s.diskReadBytesPerSec, s.diskWriteBytesPerSec), {}, false});
    if (zombies && zombies->count > 0)
        rows.push_back({"zombies", "person.crop.circle.badge.xmark", zombieLineText(*zombies), {}, false});
    rows.push_back({"uptime", "clock", uptimeLineText(s), s.model, false});
    return rows;
}

// Ids count from zero and the shown numbers from one.
std::string fanRowText(const FanInfo& fan) { return "Вентилятор " + std::to_string(fan.id + 1) + ": " + formatRPM(fan.rpm); }

std::vector<SystemRow> fanRows(const SensorReport& sensors) {
    // This looks at hasFans, not at the list: a report with hasFans set but an empty list gives no
    // rows at all.
    if (!sensors.hasFans) return {{"fans:none", "fanblades", "Вентилятора нет — пассивное охлаждение", {}, false}};
    std::vector<SystemRow> rows;
    for (const FanInfo& fan : sensors.fans) rows.push_back({"fan:" + std::to_string(fan.id), "fanblades", fanRowText(fan), {}, false});
    return rows;
}

bool fanControlsShown(const SensorReport& sensors, bool helperDebug) { return sensors.hasFans || helperDebug; }
