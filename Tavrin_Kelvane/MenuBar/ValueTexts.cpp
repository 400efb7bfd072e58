#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"

#include "Tavrin_Kelvane/MenuBar/UnitWords.hpp"
#include "VantorCore/Advisor/NumberText.hpp"

namespace {

// "%.1f ГБ" of a byte count.
std::string gigabytesText(std::uint64_t bytes) {
    return NumberText::fixed1(static_cast<double>(bytes) / UnitWords::bytesPerGigabyte) + " " +
           std::string(UnitWords::gigabytes);
}

}  // namespace

std::string formatMegabytesOrGigabytes(std::uint64_t bytes) {
    constexpr std::uint64_t gigabyte = std::uint64_t{1} << 30;
    if (bytes < gigabyte) return std::to_string(bytes >> 20) + " " + std::string(UnitWords::megabytes);
    return gigabytesText(bytes);
}

std::string memoryStyleBytes(std::uint64_t bytes, char decimalSeparator) {
    static constexpr std::string_view units[] = {"КБ", UnitWords::megabytes, UnitWords::gigabytes, "ТБ"};
    if (bytes < 1024) return std::to_string(bytes) + " байт";
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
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

std::string memorySummaryText(const SystemMetrics::Memory& memory) {
    return formatUsedOfTotalFree(gigabytesText(memory.usedBytes), gigabytesText(memory.totalBytes),
                                 gigabytesText(memory.availableBytes));
}

std::string swapSummaryText(const SystemMetrics::Memory& memory) {
    if (memory.swapTotalBytes == 0) return "0 " + std::string(UnitWords::megabytes);
    std::string text =
        formatMegabytesOrGigabytes(memory.swapUsedBytes) + " из " + formatMegabytesOrGigabytes(memory.swapTotalBytes);
    if (memory.swapOutsPerSecond >= 1) {
        text += " · пишет на диск " + NumberText::rounded(memory.swapOutsPerSecond) + " стр./с";
    }
    return text;
}

std::string formatWatts(double watts) { return NumberText::rounded(watts) + " Вт"; }
