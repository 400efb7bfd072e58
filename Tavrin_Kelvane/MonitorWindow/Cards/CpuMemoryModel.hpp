#pragma once
// What the processor and memory cards show, from one snapshot: their rows, top lists and
// the texts of their rings and core bars.

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"
#include "Tavrin_Kelvane/MonitorWindow/Cards/Row.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <string>
#include <vector>

namespace Cards {

inline constexpr std::size_t cpuTopCount = 5;
inline constexpr std::size_t memoryTopCount = 6;

// A temperature on a ring: (celsius − 30) ÷ 80, so 30 °C is empty and 110 °C full.
double temperatureRingValue(double celsius);
// The whole degrees cut toward zero, then "°": "25°".
std::string temperatureRingText(double celsius);

// The processes grouped by app, largest CPU first, the first five.
std::vector<ProcessSample> topByCPU(const std::vector<ProcessSample>& processes);
// The processes grouped by app, largest memory first, the first six.
std::vector<ProcessSample> topByMemory(const std::vector<ProcessSample>& processes);
// "37.5%".
std::string cpuShareText(double percent);

// Shares of system, programs and idle (with user and system known), the two core kinds
// (with a per-core list and both kinds present), the load averages, the uptime.
std::vector<RowModel> cpuDetailRows(const VantorSnapshot& snapshot);

// Whether core `index` (from 0) is an efficiency core.
inline bool isEfficiencyCore(std::size_t index, int efficiency) {
    return efficiency > 0 && index < static_cast<std::size_t>(efficiency);
}
// "Производительное ядро 5: 42%".
std::string coreHelp(std::size_t index, double share, int efficiency);
// Every core's percent, joined by ", ".
std::string coresAccessibleValue(const std::vector<double>& cores);

// Red for "critical", orange for "warning", green otherwise.
CardColor pressureColor(const std::string& pressure);
// Used ÷ total, a total of 0 counting as 1.
double memoryUsedShare(const SystemMetrics::Memory& memory);
std::vector<RowModel> memoryDetailRows(const SystemMetrics::Memory& memory);

}  // namespace Cards
