/*
 * Converts between Date and fixed-width date-time text. Writing floors to whole seconds and splits
 * them into day and time of day; reading checks the layout by position, then the zone, then the
 * ranges, and returns the moment in UTC.
 */
#include "VantorCore/Json/IsoDate.hpp"

#include <cstdio>

namespace IsoDate {

namespace {

using namespace std::chrono;

// Takes exactly `count` decimal digits, with no sign or space, and leaves `out` untouched on
// failure.
bool digits(std::string_view s, size_t at, size_t count, int& out) {
    if (at + count > s.size()) return false;
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
        char c = s[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::string format(Date date) {
    auto secs = floor<seconds>(date);
    // Flooring keeps the time of day non-negative before 1970: one second before the epoch gives
    // 1969-12-31T23:59:59Z.
    auto day = floor<days>(secs);
    year_month_day ymd{day};
    hh_mm_ss<seconds> hms{secs - day};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()));
    return buffer;
}

std::optional<Date> parse(std::string_view s) {
    int y, mo, d, h, mi, se;
    // The size check must precede the indexing; 20 is 19 characters of date and time plus at least
    // one of zone.
    if (!digits(s, 0, 4, y) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, h) || s[13] != ':' ||
        !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se)) {
        return std::nullopt;
    }
    int offsetMinutes = 0;
    std::string_view zone = s.substr(19);
    if (zone == "Z" || zone == "z") {
        offsetMinutes = 0;
    } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
        int oh, om;
        if (!digits(zone, 1, 2, oh) || !digits(zone, 4, 2, om) || oh > 23 || om > 59) return std::nullopt;
        offsetMinutes = (oh * 60 + om) * (zone[0] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    year_month_day ymd{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    // Refuses days such as February 30, and also a leap second written as 60.
    if (!ymd.ok() || h > 23 || mi > 59 || se > 59) return std::nullopt;
    // Local time minus offset is UTC: 02:00 at +05:30 subtracts 330 minutes and gives 20:30 the
    // day before.
    sys_seconds t = sys_days{ymd} + hours{h} + minutes{mi} + seconds{se} - minutes{offsetMinutes};
    return Date(t);
}

}  // namespace IsoDate
