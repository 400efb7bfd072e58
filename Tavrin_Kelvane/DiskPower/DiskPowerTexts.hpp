#pragma once
// The one source of the words the application uses about the health of the disks and
// the power supply. Names inside a sentence stand between bidirectional isolates.

#include "VantorCore/Alerts/DiskVerdict.hpp"
#include "VantorCore/Readings/PowerReading.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <optional>
#include <string>
#include <vector>

// "SMART сообщает о сбое", "есть нечитаемые секторы", … "SSD изношен".
std::string describeDiskProblem(DiskReason reason);
// "Диск в порядке", "Диск стоит проверить", "Диск сообщает о проблеме", and without a
// level "Диск не дал полного ответа".
std::string describeDiskVerdict(std::optional<DiskLevel> level);
// One disk: "Диск <name>: " and its reason, else its verdict; any other count:
// "Диски требуют внимания: N".
std::string describeDiskTrouble(const std::vector<DiskVerdict>& disks);

// "от аккумулятора ИБП" on battery, else "заряжается" while charging, else "от электросети".
std::string describePowerState(const PowerReading& reading);
// "ИБП <name> · 87% · от электросети · примерно 12 мин" (the last part only when the
// minutes are known, its blanks no-break spaces); led by a right-to-left mark in Hebrew.
std::string describePowerSource(const PowerReading& reading, AppLanguage language = Language::current());
// The sentences about when the system shuts down on UPS power, for the thresholds that
// are set; none without a shutdown record or without any threshold.
std::optional<std::string> describeUPSShutdown(const PowerReading& reading);

// The disks that need attention (a level of watch or fail), in their order.
std::vector<DiskVerdict> troubledDisks(const std::vector<DiskVerdict>& disks);
// The most severe level among the disks; none when the list is empty or has no level.
std::optional<DiskLevel> worstLevel(const std::vector<DiskVerdict>& disks);
