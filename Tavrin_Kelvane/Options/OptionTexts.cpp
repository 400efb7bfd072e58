/*
 * Turns stored minutes and megabytes into the labels the options show, builds the sorted list a
 * duration picker offers, and brings gigabyte values into a range an int can hold. The functions
 * keep no state and can be called in any order.
 */
#include "Tavrin_Kelvane/Options/OptionTexts.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace OptionTexts {

QString minutesText(int minutes) {
    if (minutes % 60 == 0) return QStringLiteral("%1 ч").arg(minutes / 60);
    return QStringLiteral("%1 мин").arg(minutes);
}

QString formatMegabytesAsGB(std::int64_t megabytes, const QLocale& locale) {
    // Rounding to tenths comes first, so the test for a whole number sees the value as it will be
    // shown: 1536 MB gives 15 tenths and reads 1,5, while 4100 MB gives 40 tenths and reads 4.
    const double tenths = std::round(static_cast<double>(megabytes) / 1024.0 * 10.0);
    const bool whole = std::fmod(tenths, 10.0) == 0.0;
    return locale.toString(tenths / 10.0, 'f', whole ? 0 : 1) + QStringLiteral(" ГБ");
}

QString ceilingText(std::int64_t megabytes, const QLocale& locale) {
    return megabytes == 0 ? QStringLiteral("Нет") : formatMegabytesAsGB(megabytes, locale);
}

std::vector<int> durationItems(std::span<const int> choices, int current) {
    std::vector<int> items(choices.begin(), choices.end());
    if (current >= 1) items.push_back(current);
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return items;
}

int memoryGB(std::uint64_t memoryBytes) { return static_cast<int>(std::max<std::uint64_t>(1, memoryBytes >> 30)); }

int acceptedGB(long long gb, int memoryGB) {
    // The upper bound is raised to at least 1, because std::clamp needs its bounds in order.
    return static_cast<int>(std::clamp<long long>(gb, 1, std::max(1, memoryGB)));
}

int customStartGB(std::int64_t ceilingMB) {
    if (ceilingMB < 1024) return 1;
    return static_cast<int>(std::min<std::int64_t>(ceilingMB / 1024, std::numeric_limits<int>::max()));
}

}  // namespace OptionTexts
