/*
 * Turns the summary's raw numbers into the words, bar fractions and tints that the widget shows.
 * Words are found by their Russian text in one table; figures are rounded and given a unit, and a
 * dash stands for one that is not finite or too large to convert. The functions keep no state and
 * can be called in any order. Fractions may leave 0 to 1, so whoever draws them has to clamp them.
 */
#include "widget/WidgetFigures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace WidgetFigures {

namespace {

// The Russian column is what callers pass to text(), so a change there must be made at the call
// too. Spaces at the ends count: they separate the words from the figure joined to them.
constexpr Language::TextRow rows[] = {
    {"Нагрузка в норме", "Load is normal", "העומס תקין"},
    {"Мак занят", "Mac is busy", "המק עסוק"},
    {"Мак перегружен", "Mac is overloaded", "המק עמוס מדי"},
    {"Критическая нагрузка", "Critical load", "עומס קריטי"},
    {"Процессор", "CPU", "מעבד"},
    {"Память", "Memory", "זיכרון"},
    {"Температура", "Temperature", "טמפרטורה"},
    {"Откройте Tavrin Kelvane", "Open Tavrin Kelvane", "פתחו את Tavrin Kelvane"},
    {"ИИ", "AI", "AI"},
    {"Тяжёлые программы", "Heaviest apps", "היישומים הכבדים"},
    {"ГБ", "GB", "GB"},
    {"ТБ", "TB", "TB"},
    {"МБ", "MB", "MB"},
    {"МБ/с", "MB/s", "MB/s"},
    {"Мбит/с", "Mbit/s", "Mbit/s"},
    {"Гбит/с", "Gbit/s", "Gbit/s"},
    {"Сейчас ни одна программа не нагружает Mac", "No app is loading the Mac now", "כרגע אף יישום לא מעמיס על ה-Mac"},
    {"свободно ", "free ", "פנוי "},
    {" из ", " of ", " מתוך "},
    {"ИИ может параллельно: тяжёлых задач — ", "AI can run in parallel: heavy jobs — ",
     "AI יכול להריץ במקביל: משימות כבדות — "},
    {"Нагрузка Mac", "Mac load", "עומס המק"},
    {"Маленький", "Small", "קטן"},
    {"Средний", "Medium", "בינוני"},
    {"Большой", "Large", "גדול"},
    {"Открыть Tavrin Kelvane", "Open Tavrin Kelvane", "פתיחת Tavrin Kelvane"},
    {"Убрать с рабочего стола", "Remove from the desktop", "הסרה משולחן העבודה"},
    {"Процессор, память, диски, температура и самые тяжёлые программы.",
     "CPU, memory, disks, temperature and the heaviest apps.", "מעבד, זיכרון, דיסקים, טמפרטורה והיישומים הכבדים ביותר."},
};

// The nearest 64-bit integer to `value` as `round` or `trunc` makes it; none beyond the
// range or when not finite.
std::optional<long long> whole(double value) {
    // The upper bound is 2^63, one more than the largest value, so it is refused; the lower bound
    // itself fits. Converting a double outside this range is undefined behaviour.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0) return std::nullopt;
    return static_cast<long long>(value);
}

std::string wholeText(std::optional<long long> n) { return n ? std::to_string(*n) : std::string(dash); }

std::string printed(const char* format, double value) {
    // The format must take exactly one double. Output beyond 63 characters is cut, not written
    // past the buffer.
    if (!std::isfinite(value)) return std::string(dash);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// A figure with its unit, kept in its order inside a right-to-left line.
std::string amount(std::string figure, AppLanguage language) {
    // The two characters open and close a left-to-right isolate, so "8.0 GB" does not swap its
    // parts within Hebrew text.
    return language == AppLanguage::he ? "\u2066" + figure + "\u2069" : figure;
}

}  // namespace

std::string text(std::string_view russian, AppLanguage language) { return Language::fromTable(rows, russian, language); }

// Rounded to the nearest and not limited: 0.426 gives 43 and 1.2 gives 120.
std::string wholePercent(double fraction) { return wholeText(whole(std::round(fraction * 100))); }

std::string memoryAmount(std::uint64_t bytes, AppLanguage language) {
    // Divides by 2^30, so 8589934592 bytes read "8.0 GB".
    return amount(printed("%.1f", static_cast<double>(bytes) / 1073741824.0) + " " + text("ГБ", language), language);
}

std::string diskAmount(std::int64_t bytes, AppLanguage language) {
    const double g = static_cast<double>(bytes) / 1073741824.0;
    // The unit is chosen before rounding: 1536 units of 2^30 bytes read "1.5 TB", 500 read "500
    // GB", but 1023.6 reads "1024 GB". Anything below one such unit, negative amounts included,
    // falls to MB.
    if (g >= 1024) return amount(printed("%.1f", g / 1024) + " " + text("ТБ", language), language);
    if (g >= 1) return amount(printed("%.0f", g) + " " + text("ГБ", language), language);
    return amount(printed("%.0f", static_cast<double>(bytes) / 1048576.0) + " " + text("МБ", language), language);
}

std::string temperature(double celsius) {
    const std::optional<long long> n = whole(std::round(celsius));
    return n ? std::to_string(*n) + " °C" : std::string(dash);
}

std::string linkSpeed(double bitsPerSecond, AppLanguage language) {
    // Infinity is kept out of this branch and ends as a dash below. Network units are decimal:
    // 2.5e9 reads "2.5 Gbit/s", and 866.7e6 is cut to "866 Mbit/s".
    if (bitsPerSecond >= 1e9 && std::isfinite(bitsPerSecond))
        return printed("%.1f", bitsPerSecond / 1e9) + " " + text("Гбит/с", language);
    const std::optional<long long> n = whole(std::trunc(bitsPerSecond / 1e6));
    return n ? std::to_string(*n) + " " + text("Мбит/с", language) : std::string(dash);
}

std::string traffic(double inBytesPerSecond, double outBytesPerSecond, AppLanguage language) {
    // Both rates share the one unit at the end, so neither switches to a larger one.
    return "↓" + printed("%.1f", inBytesPerSecond / 1048576.0) + " ↑" + printed("%.1f", outBytesPerSecond / 1048576.0) +
           " " + text("МБ/с", language);
}

// Already a percentage, and cut rather than rounded: 99.9 gives 99.
std::string appCPU(double percent) { return wholeText(whole(std::trunc(percent))); }

std::string levelTitle(LoadLevel level, AppLanguage language) {
    switch (level) {
        case LoadLevel::ok: return text("Нагрузка в норме", language);
        case LoadLevel::busy: return text("Мак занят", language);
        case LoadLevel::overloaded: return text("Мак перегружен", language);
        case LoadLevel::critical: return text("Критическая нагрузка", language);
    }
    // A value outside the enumeration reads as normal, matching the green in levelColour.
    return text("Нагрузка в норме", language);
}

// NaN gives an empty bar, while infinity is clamped to a full one.
double barValue(double fraction) { return std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0); }
// Exactly 0.85 does not warn, nor does NaN, which compares false.
bool barWarns(double fraction) { return fraction > 0.85; }

double memoryFraction(std::uint64_t used, std::uint64_t total) {
    // A total of 0 is replaced by 1 to avoid dividing by zero.
    return static_cast<double>(used) / static_cast<double>(total == 0 ? 1 : total);
}
// Limiting used to the total stops the unsigned subtraction from wrapping: 10 used of 8 leaves 0.
std::uint64_t memoryFree(std::uint64_t used, std::uint64_t total) { return total - std::min(used, total); }
// 30 °C gives 0, 70 °C gives 0.5 and 110 °C gives 1; cooler readings go below zero.
double temperatureFraction(double celsius) { return (celsius - 30) / 80; }

std::string diskUsed(std::int64_t freeBytes, std::int64_t totalBytes, AppLanguage language) {
    // Worked out in a wider type: a hand-made file may hold totals that overflow.
    const long double used = std::max(static_cast<long double>(totalBytes) - freeBytes, 0.0L);
    // The limit sits just under the largest 64-bit value, so the conversion cannot overflow. More
    // free than total has already become 0.
    const std::int64_t usedBytes = used > 9.2e18L ? INT64_MAX : static_cast<std::int64_t>(used);
    return diskAmount(usedBytes, language) + text(" из ", language) + diskAmount(totalBytes, language);
}

std::string diskFree(std::int64_t freeBytes, AppLanguage language) {
    return text("свободно ", language) + diskAmount(freeBytes, language);
}

double diskBar(std::int64_t freeBytes, std::int64_t totalBytes) {
    // 25 free of 100 gives 0.75. Totals below 2 divide by 1, and more free than total gives a
    // negative fraction.
    return 1 - static_cast<double>(freeBytes) / static_cast<double>(totalBytes < 2 ? 1 : totalBytes);
}

Tint heart(std::int64_t health, bool compact) {
    if (health >= 80) return Tint::green;
    // A health of 49 is orange when compact and red otherwise.
    if (compact || health >= 50) return Tint::orange;
    return Tint::red;
}

Tint levelColour(LoadLevel level) {
    switch (level) {
        case LoadLevel::ok: return Tint::green;
        case LoadLevel::busy: return Tint::yellow;
        case LoadLevel::overloaded: return Tint::orange;
        case LoadLevel::critical: return Tint::red;
    }
    return Tint::green;
}

std::string parallelJobs(std::int64_t jobs, AppLanguage language) {
    return text("ИИ может параллельно: тяжёлых задач — ", language) + std::to_string(jobs);
}

std::string_view connectionSymbol(NetworkConnection::Kind kind) {
    switch (kind) {
        case NetworkConnection::Kind::wifi: return "wifi";
        case NetworkConnection::Kind::vpn: return "lock.shield";
        // Every kind but the two above is shown as a cable.
        default: return "cable.connector";
    }
}

}  // namespace WidgetFigures
