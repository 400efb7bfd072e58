#pragma once
// Short Russian texts of byte counts and power that the menu bar, its popover and the
// windows share. Fixed-point numbers always use a period, whatever the locale; none of
// these fail.

#include "VantorCore/Readings/SystemMetrics.hpp"

#include <cstdint>
#include <string>
#include <string_view>

// Whole megabytes (rounded down) below 1 GB, "0 МБ" for 0; from 1 GB gigabytes with one
// decimal: "512 МБ", "1.5 ГБ".
std::string formatMegabytesOrGigabytes(std::uint64_t bytes);

// "<used> из <total> · свободно <free>".
std::string formatUsedOfTotalFree(std::string_view used, std::string_view total, std::string_view free);

// Used of total memory with the available memory, each in gigabytes with one decimal:
// "12.3 ГБ из 32.0 ГБ · свободно 10.1 ГБ".
std::string memorySummaryText(const SystemMetrics::Memory& memory);

// Swap in use of the swap total, followed by the pages written to swap per second when
// there are at least 1: "1.2 ГБ из 4.0 ГБ · пишет на диск 12 стр./с". "0 МБ" without swap.
std::string swapSummaryText(const SystemMetrics::Memory& memory);

// A byte count as the memory views write it: "N байт" below 1 KB, else the largest unit
// of КБ, МБ, ГБ, ТБ (powers of 1,024) that keeps the number at 1 or more, with one
// fraction digit and the given decimal separator (the user's locale): "1,5 ГБ".
std::string memoryStyleBytes(std::uint64_t bytes, char decimalSeparator);

// The watts rounded to a whole number, halves away from zero: "15 Вт".
std::string formatWatts(double watts);
