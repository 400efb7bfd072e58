/*
 * Turns the model's raw figures and the search's report into the strings and short lists that the
 * panel shows. The functions keep no state, so the same input gives the same text within one
 * language. An amount below one byte counts as nothing to offer, and the optional lines then come
 * back empty so that the caller can leave out the whole row.
 */
#include "Tavrin_Kelvane/LowDisk/LowDiskTexts.hpp"

#include "Tavrin_Kelvane/MenuBar/ValueTexts.hpp"
#include "VantorCore/Advisor/NumberText.hpp"
#include "VantorCore/Text/Hebrew.hpp"

#include <limits>

namespace LowDiskTexts {

std::string usageLine(std::int64_t total, std::int64_t free) {
    // Figures from the platform are sizes of one disk, far from the ends of 64 bits.
    std::int64_t used = total - free;
    // Free space reported larger than the total would give a negative size.
    if (used < 1) used = 0;
    return formatUsedOfTotalFree(formatByteSize(used), formatByteSize(total), formatByteSize(free));
}

std::optional<std::string> changeLine(const std::optional<DiskHistory::FreeChange>& change, const std::string& date) {
    if (!change || change->bytes >= 0) return std::nullopt;
    // The lowest 64-bit value has no positive counterpart, so negating it would overflow; the
    // highest value, one byte less, stands in for it.
    const std::int64_t taken =
        change->bytes == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : -change->bytes;
    return "С " + date + " занято ещё " + formatByteSize(taken);
}

std::string recentTitle(const std::optional<Date>& recentSince) {
    return recentSince ? "Что выросло с прошлой проверки" : "Что заняло место за последнюю неделю";
}

std::optional<std::string> safeLine(std::int64_t safeBytes) {
    if (safeBytes < 1) return std::nullopt;
    return "Можно удалить без потерь: " + formatByteSize(safeBytes) + " (кэши, временные файлы, старые версии)";
}

std::string cleanButtonTitle(std::int64_t safeBytes) {
    if (safeBytes < 1) return "Очистка…";
    return "Очистить " + formatByteSize(safeBytes) + "…";
}

std::string safetyTitle(DiskUsage::Safety safety) {
    switch (safety) {
    case DiskUsage::Safety::safe: return "Можно удалить";
    case DiskUsage::Safety::review: return "Решать вам";
    case DiskUsage::Safety::keep: return "Не удалять вручную";
    }
    // Reached only by a value outside the enumerators; it then reads like the undecided case.
    return "Решать вам";
}

std::string changeTitle(const DiskUsage::Change& change, const std::string& home, AppLanguage language) {
    const DiskUsage::Kind kind = DiskUsage::kind(change.path, home);
    // Hebrew words a kind through its Russian text, as the disk-usage window does.
    std::string title = kind.whatRu.empty() ? Language::text(language, kind.what)
                                            : Language::textFromRussian(language, kind.what, kind.whatRu);
    // The name is only the fallback, for a path whose kind has no description.
    if (title.empty()) title = folderDisplayName(change.path, change.name, home);
    return title;
}

std::string growthText(std::int64_t bytes) { return "+" + formatByteSize(bytes); }

std::string logDetail(std::int64_t free) {
    return NumberText::fixed1(static_cast<double>(free) / 1073741824.0) + " GB free";
}

std::vector<DiskUsage::Change> recentOf(const DiskUsage::Report& report) {
    std::vector<DiskUsage::Change> out = report.recent;
    // The resize only shrinks: seven changes become the first five in the report's order, and
    // three stay three.
    if (out.size() > recentShown) out.resize(recentShown);
    return out;
}

std::int64_t safeBytesOf(const DiskUsage::Report& report) {
    // Sums the whole advice list, not just what the panel lists. Without safe advice the result is
    // 0, which drops the safe line and leaves the cleanup button without an amount.
    std::int64_t sum = 0;
    for (const DiskUsage::Advice& advice : report.advice)
        if (advice.kind.safety == DiskUsage::Safety::safe) sum += advice.bytes;
    return sum;
}

}  // namespace LowDiskTexts
