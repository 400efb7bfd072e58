#pragma once
// Short Russian texts of byte counts, rates, durations, level words and power that the
// menu bar, its popover and the windows share. Fixed-point numbers always use a period,
// whatever the locale; whole numbers carry no digit grouping. None of these fail: a
// figure that is not a finite number, or too large to be a whole number, shows "—".

#include "VantorCore/Readings/ProcessSample.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"
#include "VantorCore/Text/AppLanguage.hpp"

#include <cstdint>
#include <string>
#include <string_view>

// Whole megabytes (rounded down) below 1 GB, "0 МБ" for 0; from 1 GB gigabytes with one
// decimal: "512 МБ", "1.5 ГБ".
std::string formatMegabytesOrGigabytes(std::uint64_t bytes);

// "< 1 МБ" below 1 MB (zero and negative counts too), then as
// formatMegabytesOrGigabytes, and from 1 TB terabytes with one decimal: "1.0 ТБ".
std::string formatByteSize(std::int64_t bytes);
// The same with the units in the language's letters: "MB", "GB", "TB" but in Russian.
std::string formatByteSize(std::int64_t bytes, AppLanguage language);

// Counted in powers of 1,000: "999 байт", "12 кБ", "1 МБ", "2,5 ГБ" (one decimal from
// megabytes on, none when it is 0).
std::string formatDecimalBytes(std::uint64_t bytes);

// "<used> из <total> · свободно <free>".
std::string formatUsedOfTotalFree(std::string_view used, std::string_view total, std::string_view free);

// Used of total memory with the available memory, each in gigabytes with one decimal:
// "12.3 ГБ из 32.0 ГБ · свободно 10.1 ГБ".
std::string memorySummaryText(const SystemMetrics::Memory& memory);

// Used of total and what is left of it (0 when used exceeds total), in gigabytes: whole
// ones with `wholeNumbers`, else with one decimal: "120 ГБ из 500 ГБ · свободно 380 ГБ".
std::string formatGigabytesUsedOfTotal(bool wholeNumbers, double usedGB, double totalGB);

// A friendly name of a folder of a disk scan: "Ваша папка" for `home` itself, "~/rest"
// for a folder under it, "Программы" and "Система и непосчитанное" for the scan's two
// fixed places; any other folder keeps its own `name`.
std::string folderDisplayName(std::string_view path, std::string_view name, std::string_view home);
// The same under the current user's home folder.
std::string folderDisplayName(std::string_view path, std::string_view name);

// From 1 Gbit/s gigabits with one decimal ("2.4 Гбит/с"), below that whole megabits,
// halves away from zero ("866 Мбит/с").
std::string formatLinkSpeed(double bitsPerSecond);

// From 1 MB/s megabytes per second with one decimal ("1.0 МБ/с"), below that whole
// kilobytes per second ("1024 КБ/с").
std::string formatByteRate(double bytesPerSecond);

// The seconds cut to a whole number: "1 ч 2 мин" below a day, "1 д 1 ч" from a day on.
std::string formatUptime(double seconds);

// Swap in use of the swap total, followed by the pages written to swap per second when
// there are at least 1: "1.2 ГБ из 4.0 ГБ · пишет на диск 12 стр./с". "0 МБ" without swap.
std::string swapSummaryText(const SystemMetrics::Memory& memory);

// "давление: норма", followed by " · своп 1.2 ГБ" while swap is in use.
std::string pressureLineText(const SystemMetrics::Memory& memory);

// The words of the snapshot's thermal state and memory pressure ("норма", "тёплый", …,
// "нехватка", "критично"; a thermal state no zone could give, "unknown", is "нет данных");
// a value without a word is shown as it is.
std::string thermalStateWord(std::string_view thermalState);
std::string memoryPressureWord(std::string_view pressure);

// The quality of a Wi-Fi signal from its RSSI in dBm: "отличный" from −55, "хороший"
// from −67, "средний" from −75, else "слабый".
std::string signalQualityWord(int rssi);

// One app's memory, real and private memory and disk rate (those known), then its
// process count: "память 1.5 ГБ · реальная 900 МБ · процессов: 12".
std::string appDetailText(const AppGroup& app);

// The tooltip of the app-sort choice: what each order means.
const std::string& appSortHelp();

// A byte count as the memory views write it: "N байт" below 1 KB, else the largest unit
// of КБ, МБ, ГБ, ТБ (powers of 1,024) that keeps the number at 1 or more, with one
// fraction digit and the given decimal separator (the user's locale): "1,5 ГБ".
std::string memoryStyleBytes(std::uint64_t bytes, char decimalSeparator);

// The watts rounded to a whole number, halves away from zero: "15 Вт".
std::string formatWatts(double watts);
