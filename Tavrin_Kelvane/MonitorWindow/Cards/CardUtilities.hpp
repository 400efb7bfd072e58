#pragma once
// The small pure functions the monitor page's cards share: one line per app, the memory
// detail of a process, the symbol of a peripheral, the orders of the cards' lists, the
// label of a date, the length of a history, and the numbers the cards write. A figure
// that is not a finite number, or too large for a whole number, shows "—"; no such
// double is ever converted to an integer.

#include "Platform/Clock.hpp"
#include "VantorCore/Readings/MetricHistory.hpp"
#include "VantorCore/Readings/ProcessSample.hpp"
#include "VantorCore/Readings/SensorReport.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Cards {

inline constexpr std::string_view noFigure = "—";

// One entry per app (a process's app name, else its name), in the order the keys first
// appear: the first process of a key carries the summed CPU and memory, and no real or
// private size once a second process joined it.
std::vector<ProcessSample> groupedByApp(const std::vector<ProcessSample>& processes);

// "реальная 512 МБ · собственная 300 МБ", of the sizes known; none with neither.
std::optional<std::string> memoryDetail(const ProcessSample& process);

// The symbol of a peripheral's kind: "airpodspro", "keyboard", "magicmouse",
// "rectangle.and.hand.point.up.left", else "dot.radiowaves.left.and.right".
std::string_view deviceSymbol(std::string_view kind);

// The cards' list orders, largest first; equal keys keep their order.
std::vector<ProcessSample> byCPU(std::vector<ProcessSample> processes);
std::vector<ProcessSample> byMemory(std::vector<ProcessSample> processes);
// Read plus write per second, a missing rate counting as 0.
std::vector<ProcessSample> byDiskIO(std::vector<ProcessSample> processes);
std::vector<SensorReport::Temperature> hottestFirst(std::vector<SensorReport::Temperature> temperatures);

// The time alone for a date on `now`'s day (local time), else the abbreviated date and
// the time, as the current locale writes them.
std::string shortDateTime(Date date, Date now);

// The span from the first to the last point cut to whole seconds: "59 с" under a minute,
// else whole minutes, "2 мин"; "0 с" for fewer than two points.
std::string historySpanText(const std::vector<MetricHistory::Point>& points);

// A share from 0 to 1 as a whole percent, halves away from zero: "13%".
std::string percentText(double share);
// A number rounded to a whole one, halves away from zero, without grouping: "55".
std::string roundedText(double value);
// A number cut toward zero to a whole one: "31".
std::string cutText(double value);
// A temperature rounded to whole degrees, then " °C": "55 °C".
std::string roundedCelsiusText(double celsius);
// "%.1f", "%.2f" and "%.0f" in the C locale (a period in every locale).
std::string fixedText(double value, int digits);
// A byte total held as a double, as a byte size; "—" when it is not a whole-number
// amount of bytes a 64-bit count can hold.
std::string byteTotalText(double bytes);

// `text` between a left-to-right isolate and its pop, so numbers and arrows keep their
// order inside right-to-left text.
std::string isolatedLeftToRight(std::string_view text);

}  // namespace Cards
