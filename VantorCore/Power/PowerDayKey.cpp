/*
 * Turns a date into the key of its UTC day and back, without any local time zone; parse() accepts
 * just the padded form.
 */
#include "VantorCore/Power/PowerDayKey.hpp"

#include <chrono>
#include <cstdio>

namespace PowerDayKey {

std::string of(Date date) {
    using namespace std::chrono;
    const year_month_day ymd{floor<days>(date)};
    char text[32];
    // Zero padding gives the fixed widths parse() insists on: 7 March 2024 becomes 2024-03-07.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

std::optional<Date> parse(std::string_view key) {
    using namespace std::chrono;
    if (key.size() != 10 || key[4] != '-' || key[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::pair<size_t, size_t> spans[3] = {{0, 4}, {5, 2}, {8, 2}};
    for (int i = 0; i < 3; ++i) {
        for (size_t c = spans[i].first; c < spans[i].first + spans[i].second; ++c) {
            if (key[c] < '0' || key[c] > '9') return std::nullopt;
            parts[i] = parts[i] * 10 + (key[c] - '0');
        }
    }
    const year_month_day ymd{year{parts[0]}, month{static_cast<unsigned>(parts[1])}, day{static_cast<unsigned>(parts[2])}};
    // Digits alone do not make a date: 2024-02-30 passes the loop above and is refused here.
    if (!ymd.ok()) return std::nullopt;
    return Date(duration_cast<Date::duration>(sys_days{ymd}.time_since_epoch()));
}

}  // namespace PowerDayKey
