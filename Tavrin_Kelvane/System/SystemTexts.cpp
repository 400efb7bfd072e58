/*
 * Turns one sensor reading into the short texts of the system rows and keeps no state between
 * calls. Temperatures, watts and byte rates pass through two local helpers that put a dash in
 * place of a value that cannot be printed, so the line builders add units without checking first.
 * Lines with several optional parts gather the known ones and join them with a middle dot. The
 * suffix functions start with that dot themselves, so a caller appends their result as it is.
 */
#include "Tavrin_Kelvane/System/SystemTexts.hpp"

#include "Tavrin_Kelvane/MenuBar/UnitWords.hpp"
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "Tavrin_Kelvane/DiskPower/DiskPowerTexts.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr std::string_view missing = "—";
// This string is built at program start, not at compile time, so the functions here must not be
// called from another file's static initialisers.
const std::string separator = " · ";

// The separator goes in once `out` holds something, so no text starts with it and a single part
// comes back unchanged.
std::string joined(const std::vector<std::string>& parts, const std::string& between) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += between;
        out += part;
    }
    return out;
}

// A temperature cut toward zero to whole degrees.
std::string degrees(double celsius) {
    // The test comes before the cast because converting NaN, an infinity or a value outside the
    // range of long is undefined. So 55.9 gives "55", -3.7 gives "-3" and 1000000 gives the dash.
    if (!std::isfinite(celsius) || std::fabs(celsius) >= 1e6) return std::string(missing);
    return std::to_string(static_cast<long>(std::trunc(celsius)));
}

// `pattern` must take exactly one double. snprintf cuts the result to 63 characters and a
// terminator, so a huge finite value is shortened and cannot overrun the buffer.
std::string fixed(const char* pattern, double value) {
    if (!std::isfinite(value)) return std::string(missing);
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace

std::string temperatureLineText(const SensorReport& sensors, double cpuCelsius) {
    std::string text = "Процессор " + degrees(cpuCelsius) + " °C";
    if (sensors.cpuMaxCelsius) text += " (макс. " + degrees(*sensors.cpuMaxCelsius) + " °C)";
    if (sensors.gpuCelsius) text += " · GPU " + degrees(*sensors.gpuCelsius) + " °C";
    if (sensors.gpuPercent) text += ", " + std::to_string(*sensors.gpuPercent) + "%";
    return text;
}

std::string powerSourceSuffix(const std::optional<SensorReport::Battery>& battery) {
    if (!battery) return {};
    if (!battery->onAC) return separator + "от батареи";
    std::string text = separator + "от сети";
    if (battery->adapterWatts) text += " " + std::to_string(*battery->adapterWatts) + " Вт";
    return text;
}

std::string powerLineText(double watts, const std::optional<SensorReport::Battery>& battery) {
    return "Потребление: " + fixed("%.1f", watts) + " Вт" + powerSourceSuffix(battery);
}

std::string batteryLineText(const SensorReport::Battery& battery) {
    std::vector<std::string> parts{"Батарея " + std::to_string(battery.percent) + "%"};
    if (battery.charging) parts.emplace_back("заряжается");
    if (battery.minutesLeft && !battery.onAC) {
        const int minutes = *battery.minutesLeft;
        // 125 minutes give 125 / 60 = 2 and 125 % 60 = 5, shown as "осталось 2 ч 5 мин"; under an
        // hour the text still starts with "0 ч".
        parts.push_back("осталось " + std::to_string(minutes / 60) + " ч " + std::to_string(minutes % 60) + " мин");
    }
    if (battery.healthPercent) parts.push_back("состояние " + std::to_string(*battery.healthPercent) + "%");
    if (battery.cycleCount) parts.push_back("циклов: " + std::to_string(*battery.cycleCount));
    return joined(parts, separator);
}

std::string connectionText(const NetworkConnection& connection, bool showPrimary) {
    std::vector<std::string> parts{connection.name};
    if (connection.linkBitsPerSec) parts.push_back(formatLinkSpeed(*connection.linkBitsPerSec));
    if (connection.wifi) {
        // The radio details make one part of their own, joined by commas. It is added when at
        // least one is known, since an empty part would leave two dots side by side.
        std::vector<std::string> radio;
        if (connection.wifi->standard) radio.push_back(*connection.wifi->standard);
        if (connection.wifi->bandGHz) radio.push_back(*connection.wifi->bandGHz + " ГГц");
        if (connection.wifi->rssi) radio.push_back("сигнал " + signalQualityWord(*connection.wifi->rssi));
        if (!radio.empty()) parts.push_back(joined(radio, ", "));
    }
    // Both rates are shown even at zero, and the unit is written once after the pair, unlike
    // formatMegabytesPerSecond, which adds it to its value.
    parts.push_back("↓ " + fixed("%.1f", connection.inBytesPerSec / UnitWords::bytesPerMegabyte) + " ↑ " +
                    fixed("%.1f", connection.outBytesPerSec / UnitWords::bytesPerMegabyte) + " МБ/с");
    if (showPrimary && connection.primary) parts.emplace_back("основное");
    return joined(parts, separator);
}

std::string connectionHelp(const NetworkConnection& connection) {
    std::string help = connection.bsdName;
    if (connection.wifi && connection.wifi->rssi) help += " · RSSI " + std::to_string(*connection.wifi->rssi) + " dBm";
    if (connection.wifi && connection.wifi->noise) help += ", noise " + std::to_string(*connection.wifi->noise) + " dBm";
    return help;
}

std::string_view connectionSymbol(NetworkConnection::Kind kind) {
    switch (kind) {
        case NetworkConnection::Kind::wifi: return "wifi";
        case NetworkConnection::Kind::ethernet: return "cable.connector";
        case NetworkConnection::Kind::iphone: return "iphone";
        case NetworkConnection::Kind::thunderbolt: return "bolt.horizontal";
        case NetworkConnection::Kind::vpn: return "lock.shield";
        // With no default label a compiler can warn when a new kind is left out; until it has a
        // case, such a kind gets the general network symbol below.
        case NetworkConnection::Kind::other: break;
    }
    return "network";
}

std::string formatMegabytesPerSecond(double bytesPerSecond) {
    return fixed("%.1f", bytesPerSecond / UnitWords::bytesPerMegabyte) + " МБ/с";
}

std::string networkSummaryText(double inBytesPerSecond, double outBytesPerSecond) {
    return "Сеть ↓ " + formatMegabytesPerSecond(inBytesPerSecond) + " ↑ " + formatMegabytesPerSecond(outBytesPerSecond);
}

std::string diskLineText(double readBytesPerSecond, double writeBytesPerSecond) {
    return "Диск: чтение " + formatMegabytesPerSecond(readBytesPerSecond) + ", запись " +
           formatMegabytesPerSecond(writeBytesPerSecond);
}

std::string zombieLeaderSuffix(const ZombieReport::Parent& parent) {
    return separator + "больше всего у " + parent.name + " (" + std::to_string(parent.count) + ")";
}

std::string zombieLineText(const ZombieReport& zombies) {
    std::string text = "Процессов-зомби: " + std::to_string(zombies.count);
    // The first parent is presented as the one with the most zombies, so `parents` has to arrive
    // with the largest count first.
    if (!zombies.parents.empty()) text += zombieLeaderSuffix(zombies.parents.front());
    return text;
}

std::string uptimeLineText(const SensorReport& sensors) {
    std::string text = "Работает " + formatUptime(sensors.uptimeSeconds);
    // A machine whose processor name could not be read shows no dangling separator.
    if (!sensors.chip.empty()) text += separator + sensors.chip;
    return text;
}

std::string upsHelp(const PowerReading& ups) {
    if (std::optional<std::string> shutdown = describeUPSShutdown(ups)) return *shutdown;
    return "Mac не выключится сам: выключение при разряде ИБП настраивает upsmon из NUT.";
}
