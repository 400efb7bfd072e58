/*
 * Reads the queue's limits and switches from user defaults into a plain value, and turns typed
 * durations into seconds and seconds back into words. Loading narrows each stored number to int,
 * then turns minutes and simulator jobs below 1 into 0 but holds the slot count at 1 or more.
 * Parsing tries the words for none, then one plain number, then unit groups, and both numeric
 * paths end at the same maxLimit bound.
 */
#include "VantorCore/Queue/QueueGuardSettings.hpp"

#include "Platform/UserDefaults.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>

QueueGuardSettings::QueueGuardSettings(int silent, int limit) : silentMinutes(silent), limitMinutes(limit) {}

namespace {

// The clamp comes before the cast because a stored 64-bit number may not fit an int: 5000000000
// becomes 2147483647 instead of wrapping.
int wholeNumber(const UserDefaults& defaults, std::string_view key, int fallback) {
    auto stored = defaults.integer(key);
    if (!stored) return fallback;
    return static_cast<int>(std::clamp<std::int64_t>(*stored, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

bool switchValue(const UserDefaults& defaults, std::string_view key, bool fallback) {
    return defaults.flag(key).value_or(fallback);
}

// Minutes below 1 mean "none".
int minutes(int value) { return value < 1 ? 0 : value; }

}  // namespace

QueueGuardSettings QueueGuardSettings::load(const UserDefaults* defaults) {
    QueueGuardSettings settings;
    if (defaults == nullptr) return settings;
    const UserDefaults& d = *defaults;
    // A stored 0 or -5 gives 0, which means no limit, while an absent key gives the default, so
    // the two cases differ.
    settings.silentMinutes = minutes(wholeNumber(d, silentKey, defaultSilent));
    settings.limitMinutes = minutes(wholeNumber(d, limitKey, defaultLimit));
    settings.stopSilentMinutes = minutes(wholeNumber(d, stopSilentKey, defaultStopSilent));
    settings.simulatorCheck = switchValue(d, simulatorCheckKey, true);
    settings.simulatorJobs = minutes(wholeNumber(d, simulatorJobsKey, 0));
    // Here 0 or less becomes 1, not "none". There is no upper bound: a stored 9 stays 9 although
    // slotChoices ends at 4.
    settings.slotCeiling = std::max(1, wholeNumber(d, slotsKey, defaultSlots));
    settings.shutDownAfterJob = switchValue(d, afterJobKey, true);
    settings.shutDownIdleSimulators = switchValue(d, idleKey, true);
    return settings;
}

QueueGuardSettings QueueGuardSettings::loadShared() {
    auto defaults = UserDefaults::open(suite);
    return load(defaults ? &*defaults : nullptr);
}

namespace {

// The C locale, so that numbers read the same whatever locale the process runs in.
locale_t cLocale() {
    // Made once, on first use, and kept for the life of the process.
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// The number when `text` reads wholly as one, the way strtod reads it.
std::optional<double> wholeFloat(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    double value = ::strtod_l(begin, &end, cLocale());
    // strtod stops at the first character it cannot use, so "1h30m" ends after "1" and is refused
    // here, which sends parseDuration on to the groups.
    if (end == begin || end != begin + text.size()) return std::nullopt;
    return value;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Only the ends are trimmed and only ASCII letters are lowered: " 1H30M " reads, while "1h 30m"
// keeps its inner space and is refused by groupsSeconds.
std::string normalized(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<double> unitSeconds(char unit) {
    switch (unit) {
        case 's': return 1.0;
        case 'm': return 60.0;
        case 'h': return 3600.0;
        case 'd': return 86400.0;
        default: return std::nullopt;
    }
}

// Groups such as "1h30m": a number of digits and full stops, then one unit letter.
std::optional<double> groupsSeconds(const std::string& text) {
    double total = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
        // Refuses a unit with no number before it ("h") and a number with no unit after it
        // ("1h30").
        if (i == start || i == text.size()) return std::nullopt;
        auto number = wholeFloat(text.substr(start, i - start));
        auto unit = unitSeconds(text[i]);
        if (!number || !unit) return std::nullopt;
        // "1h30m" adds 1 * 3600 and 30 * 60 to give 5400. Units may come in any order or repeat.
        total += *number * *unit;
        ++i;
    }
    return total;
}

}  // namespace

std::optional<double> QueueGuardSettings::parseDuration(std::string_view input) {
    std::string text = normalized(input);
    if (text == "none" || text == "off" || text == "no" || text == "0") return 0.0;
    if (auto plain = wholeFloat(text)) {
        // strtod also reads "inf" and "nan"; a NaN would slip past both comparisons, hence the
        // finite test.
        if (!std::isfinite(*plain) || *plain < 0 || *plain > maxLimit) return std::nullopt;
        return *plain + 0.0;  // "-0" gives 0, not -0
    }
    auto total = groupsSeconds(text);
    // "31d" is 2678400, above maxLimit, and is absent; so is "0m", although a plain "0" gives 0.
    if (!total || !(*total > 0) || *total > maxLimit) return std::nullopt;
    return total;
}

std::string QueueGuardSettings::spoken(double seconds) {
    // Far beyond any duration the queue deals in, and well inside what int64 holds.
    constexpr double bound = 1e15;
    // NaN has to go before the cast below, which is undefined for it, and clamp would not remove
    // it.
    if (std::isnan(seconds)) seconds = 0;
    seconds = std::clamp(seconds, -bound, bound);
    auto n = static_cast<std::int64_t>(std::round(seconds));
    // 7200 gives "2 h", 5400 is no whole number of hours and gives "90 min", 3661 gives "3661 s".
    // Zero and negative values fall through to seconds.
    if (n >= 3600 && n % 3600 == 0) return std::to_string(n / 3600) + " h";
    if (n >= 60 && n % 60 == 0) return std::to_string(n / 60) + " min";
    return std::to_string(n) + " s";
}
