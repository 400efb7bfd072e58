#pragma once
// The period a power-history view shows: a day, week or month some steps back from the
// current one, or a range of days the owner picked; and the interval and bar length it
// asks for.

#include "Platform/Clock.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct PowerPeriod {
    enum class Kind { day, week, month, custom };

    Kind kind = Kind::day;
    // Days, weeks or months away from the current one (0 current, -1 the one before);
    // not used for custom periods.
    std::int64_t offset = 0;
    // The two ends of a custom range, in either order.
    Date customFrom{};
    Date customTo{};

    friend bool operator==(const PowerPeriod&, const PowerPeriod&) = default;

    // The calendar periods are cut in: a time-zone identifier (an unknown one stands for
    // this machine's zone) and a locale, whose first weekday starts the week.
    struct Calendar {
        std::string timeZone;
        std::string locale;
    };

    struct Interval {
        Date from{};
        Date to{};
        double step = 0;  // seconds

        friend bool operator==(const Interval&, const Interval&) = default;
    };

    // The whole day, week or month holding `now` moved by `offset` of them (3600 s bars
    // for a day, 86,400 s for the others); a custom range runs from the start of its first
    // day to the end of its last, in hourly bars up to two days and daily bars beyond.
    Interval interval(Date now, const Calendar& calendar) const;
    // A later period up to the current one exists.
    bool canStepForward() const { return kind != Kind::custom && offset < 0; }
    // The dates a custom period may pick: 1825 days back from `now`, to `now`.
    static std::pair<Date, Date> customRange(Date now);
    // The period a power view opens with: today, and a custom range of the last six days.
    static PowerPeriod initial(Date now);
};

// "day", "week", "month" or "custom".
std::string_view rawValue(PowerPeriod::Kind kind);
std::optional<PowerPeriod::Kind> powerPeriodKindFrom(std::string_view raw);
