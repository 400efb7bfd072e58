#pragma once
// The texts of the popover's system rows, from one sensor reading: temperatures, power
// drawn and its source, the battery, each network link, the disk rates, zombie processes
// and the uptime. Temperatures are cut toward zero to whole degrees; a reading that is
// not a finite number (or too large for a whole number) shows "—".

#include "VantorCore/Readings/NetworkConnection.hpp"
#include "VantorCore/Readings/SensorReport.hpp"
#include "VantorCore/Readings/ZombieReport.hpp"

#include <optional>
#include <string>
#include <string_view>

// "Процессор 55 °C (макс. 71 °C) · GPU 48 °C, 12%", the parts that are known.
std::string temperatureLineText(const SensorReport& sensors, double cpuCelsius);

// "Потребление: 12.5 Вт" and the power source of the battery reading, when there is one.
std::string powerLineText(double watts, const std::optional<SensorReport::Battery>& battery);
// " · от сети 96 Вт" on external power (the adapter's watts when known), " · от батареи"
// on the battery, nothing without a battery reading.
std::string powerSourceSuffix(const std::optional<SensorReport::Battery>& battery);

// "Батарея 80% · заряжается · осталось 2 ч 5 мин · состояние 91% · циклов: 312", the
// parts that apply (the time left only off external power).
std::string batteryLineText(const SensorReport::Battery& battery);

// The link's name, speed, Wi-Fi details, its rates, and "основное" when `showPrimary`
// and it carries the default route: "Wi-Fi · 866 Мбит/с · Wi-Fi 6, 5 ГГц, сигнал
// хороший · ↓ 1.2 ↑ 0.1 МБ/с".
std::string connectionText(const NetworkConnection& connection, bool showPrimary);
// The link's help: its kernel name with the RSSI and noise when they are known.
std::string connectionHelp(const NetworkConnection& connection);
// The symbol of a link's kind.
std::string_view connectionSymbol(NetworkConnection::Kind kind);

// "%.1f МБ/с" of a rate in bytes per second, always in megabytes: 0 gives "0.0 МБ/с".
std::string formatMegabytesPerSecond(double bytesPerSecond);
// "Сеть ↓ 1.2 МБ/с ↑ 0.3 МБ/с".
std::string networkSummaryText(double inBytesPerSecond, double outBytesPerSecond);
// "Диск: чтение 1.2 МБ/с, запись 0.3 МБ/с".
std::string diskLineText(double readBytesPerSecond, double writeBytesPerSecond);

// "Процессов-зомби: 3", with " · больше всего у make (2)" when a parent is known.
std::string zombieLineText(const ZombieReport& zombies);
// " · больше всего у <name> (<count>)".
std::string zombieLeaderSuffix(const ZombieReport::Parent& parent);

// "Работает 3 д 4 ч · <chip>".
std::string uptimeLineText(const SensorReport& sensors);

// The help of the UPS row: when the system shuts down on the UPS, else where that is set.
std::string upsHelp(const PowerReading& ups);
