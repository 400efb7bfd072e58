/*
 * Turns numbers into short texts by choosing a unit, scaling the value to it and leaving the
 * digits to NumberText. Link speeds, byte rates, uptimes and gigabyte figures given as doubles are
 * first checked for values that cannot be shown, while integer byte counts need no such check. The
 * used-of-total texts for memory and disk share formatUsedOfTotalFree, so their wording stays the
 * same.
 */
#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"

#include "Tavrin_Kelvane/MenuBar/UnitWords.hpp"
#include "VantorCore/Advisor/NumberText.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::string_view dash = "—";

// The smallest double past the range of a 64-bit whole number.
constexpr double beyondWholeRange = 9223372036854775808.0;  // 2^63

// Both limits are excluded. A NaN fails both comparisons, so it counts as out of range without a
// test of its own.
bool wholeRange(double value) { return value > -beyondWholeRange && value < beyondWholeRange; }

// "%.0f" or "%.1f" in the C locale; "—" when not finite.
std::string fixedOrDash(double value, int digits) {
    if (!std::isfinite(value)) return std::string(dash);
    return digits == 0 ? NumberText::fixed0(value) : NumberText::fixed1(value);
}

// "%.1f ГБ" of a byte count.
std::string gigabytesText(std::uint64_t bytes) {
    return NumberText::fixed1(static_cast<double>(bytes) / UnitWords::bytesPerGigabyte) + " " +
           std::string(UnitWords::gigabytes);
}

}  // namespace

std::string formatMegabytesOrGigabytes(std::uint64_t bytes) {
    constexpr std::uint64_t gigabyte = std::uint64_t{1} << 30;
    // The shift drops the remainder: one byte short of 1 GB reads "1023 МБ", never "1024 МБ".
    if (bytes < gigabyte) return std::to_string(bytes >> 20) + " " + std::string(UnitWords::megabytes);
    return gigabytesText(bytes);
}

std::string formatByteSize(std::int64_t bytes) {
    constexpr std::int64_t megabyte = std::int64_t{1} << 20;
    constexpr std::int64_t terabyte = std::int64_t{1} << 40;
    // Terabytes are taken out first because formatMegabytesOrGigabytes has no unit above
    // gigabytes. Negative counts fall through to the last line, so the cast to unsigned only sees
    // counts of at least 1 MB.
    if (bytes >= terabyte) {
        return NumberText::fixed1(static_cast<double>(bytes) / UnitWords::bytesPerTerabyte) + " " +
               std::string(UnitWords::terabytes);
    }
    if (bytes >= megabyte) return formatMegabytesOrGigabytes(static_cast<std::uint64_t>(bytes));
    return "< 1 " + std::string(UnitWords::megabytes);
}

std::string formatByteSize(std::int64_t bytes, AppLanguage language) {
    std::string text = formatByteSize(bytes);
    if (language == AppLanguage::ru) return text;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> units{
        {{"МБ", "MB"}, {"ГБ", "GB"}, {"ТБ", "TB"}}};
    // Only the unit is swapped, the number stays as formatted. The lengths are in UTF-8 bytes, so
    // a Cyrillic unit of four bytes gives way to a Latin one of two. "< 1 МБ" is covered too.
    for (const auto& [ru, latin] : units) {
        if (const std::size_t at = text.find(ru); at != std::string::npos) text.replace(at, ru.size(), latin);
    }
    return text;
}

std::string formatDecimalBytes(std::uint64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + " байт";
    static constexpr std::string_view units[] = {"кБ", "МБ", "ГБ", "ТБ", "ПБ", "ЭБ"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    while (unit + 1 < std::size(units) && value >= 999.95) {  // so "1000,0 МБ" reads "1 ГБ"
        value /= 1000.0;
        ++unit;
    }
    // Kilobytes are capped at 999, as rounding could otherwise show four digits: 999,600 bytes are
    // 999.6 and read "999 кБ", while 999,960 bytes pass the loop's limit and read "1 МБ".
    if (unit == 0) return NumberText::fixed0(std::min(value, 999.0)) + " " + std::string(units[unit]);
    std::string number = NumberText::fixed1(value);
    if (number.ends_with(".0")) number.resize(number.size() - 2);
    std::replace(number.begin(), number.end(), '.', ',');
    return number + " " + std::string(units[unit]);
}

std::string memoryStyleBytes(std::uint64_t bytes, char decimalSeparator) {
    static constexpr std::string_view units[] = {"КБ", UnitWords::megabytes, UnitWords::gigabytes, "ТБ"};
    if (bytes < 1024) return std::to_string(bytes) + " байт";
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // 1,572,864 bytes are 1536 КБ, go round once and read 1.5 МБ. The loop stops at the last unit,
    // so larger counts just grow there: 2^50 bytes are 1024.0 ТБ.
    while (unit + 1 < std::size(units) && value >= 1023.95) {  // so "1024,0 КБ" reads "1,0 МБ"
        value /= 1024.0;
        ++unit;
    }
    std::string number = NumberText::fixed1(value);
    if (number.size() >= 2 && number[number.size() - 2] == '.') number[number.size() - 2] = decimalSeparator;
    return number + " " + std::string(units[unit]);
}

std::string formatUsedOfTotalFree(std::string_view used, std::string_view total, std::string_view free) {
    std::string text(used);
    text += " из ";
    text += total;
    text += " · свободно ";
    text += free;
    return text;
}

std::string formatGigabytesUsedOfTotal(bool wholeNumbers, double usedGB, double totalGB) {
    const int digits = wholeNumbers ? 0 : 1;
    const auto gigabytes = [&](double value) { return fixedOrDash(value, digits) + " " + std::string(UnitWords::gigabytes); };
    // A used figure above the total leaves 0 free. The difference has to be the first argument of
    // std::max: a NaN there is passed on and shows as a dash, while in second place it would turn
    // into 0.
    return formatUsedOfTotalFree(gigabytes(usedGB), gigabytes(totalGB), gigabytes(std::max(totalGB - usedGB, 0.0)));
}

std::string folderDisplayName(std::string_view path, std::string_view name, std::string_view home) {
    if (path == DiskUsage::systemEntryPath) return "Система и непосчитанное";
    if (path == home) return "Ваша папка";
    if (path == "/Applications") return "Программы";
    // The slash after the prefix keeps neighbours apart: with home "/home/ab", "/home/ab/docs"
    // becomes "~/docs", but "/home/abc" keeps its own name.
    if (path.size() > home.size() && path.starts_with(home) && path[home.size()] == '/') {
        return "~" + std::string(path.substr(home.size()));
    }
    return std::string(name);
}

std::string folderDisplayName(std::string_view path, std::string_view name) {
    return folderDisplayName(path, name, DiskUsage::home());
}

std::string formatLinkSpeed(double bitsPerSecond) {
    // The unit is chosen before rounding, so 999.6 Mbit/s reads "1000 Мбит/с". A NaN fails this
    // comparison and comes out as a dash with the megabit unit.
    if (bitsPerSecond >= 1e9) return fixedOrDash(bitsPerSecond / 1e9, 1) + " Гбит/с";
    const double megabits = std::round(bitsPerSecond / 1e6);
    return (wholeRange(megabits) ? NumberText::fixed0(megabits) : std::string(dash)) + " Мбит/с";
}

std::string formatByteRate(double bytesPerSecond) {
    if (bytesPerSecond >= UnitWords::bytesPerMegabyte) {
        return fixedOrDash(bytesPerSecond / UnitWords::bytesPerMegabyte, 1) + " МБ/с";
    }
    return fixedOrDash(bytesPerSecond / 1024.0, 0) + " КБ/с";
}

std::string formatUptime(double seconds) {
    // Checked before the cast, since converting a double outside the integer's range is undefined
    // behaviour.
    if (!wholeRange(std::trunc(seconds))) return std::string(dash);
    const std::int64_t s = static_cast<std::int64_t>(seconds);
    // 3,725 s are 62 whole minutes, less the 60 of one hour: "1 ч 2 мин". From a day on minutes
    // are dropped: 90,000 s are 1,500 minutes, one day of 1,440 and 60 left, so "1 д 1 ч".
    if (s < 86400) return std::to_string(s / 3600) + " ч " + std::to_string(s / 60 - (s / 3600) * 60) + " мин";
    const std::int64_t minutes = s / 60;
    return std::to_string(minutes / 1440) + " д " + std::to_string((minutes % 1440) / 60) + " ч";
}

// The free part is the reported available memory, not total minus used, so the three figures need
// not add up.
std::string memorySummaryText(const SystemMetrics::Memory& memory) {
    return formatUsedOfTotalFree(gigabytesText(memory.usedBytes), gigabytesText(memory.totalBytes),
                                 gigabytesText(memory.availableBytes));
}

std::string swapSummaryText(const SystemMetrics::Memory& memory) {
    if (memory.swapTotalBytes == 0) return "0 " + std::string(UnitWords::megabytes);
    std::string text =
        formatMegabytesOrGigabytes(memory.swapUsedBytes) + " из " + formatMegabytesOrGigabytes(memory.swapTotalBytes);
    // Tested before rounding, so 0.9 pages per second adds nothing. A NaN fails the test as well;
    // an infinite rate passes it and shows a dash.
    if (memory.swapOutsPerSecond >= 1) {
        const double pages = std::round(memory.swapOutsPerSecond);
        text += " · пишет на диск " + (wholeRange(pages) ? NumberText::fixed0(pages) : std::string(dash)) + " стр./с";
    }
    return text;
}

std::string formatWatts(double watts) { return NumberText::rounded(watts) + " Вт"; }
