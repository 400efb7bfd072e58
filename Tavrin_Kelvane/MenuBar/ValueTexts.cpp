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
