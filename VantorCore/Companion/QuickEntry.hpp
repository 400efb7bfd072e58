#pragma once
// The day planner's quick entry: one typed line becomes a reminder or an event. A time or
// a time range at the end of the line (else at its start), in English, Russian or
// Hebrew, is split from the title: "Call mom at 5pm", "Гулять в 18:00", "פגישה ב-14:00",
// "Meeting 10:30-11:15".

#include "VantorCore/Companion/DayCalendar.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace QuickEntry {

struct Clock {
    std::int64_t hour = 0;
    std::int64_t minute = 0;
    friend bool operator==(const Clock&, const Clock&) = default;
};

struct Parsed {
    std::string title;
    std::optional<Clock> start;
    std::optional<Clock> end;  // only with a start
    friend bool operator==(const Parsed&, const Parsed&) = default;
};

enum class Kind { reminder, event };
enum class Problem { noTitle, endBeforeStart };

struct Reminder {
    std::string title;
    std::optional<Date> due;
    bool timed = false;
    friend bool operator==(const Reminder&, const Reminder&) = default;
};

struct Event {
    std::string title;
    Date start{};
    Date end{};
    bool allDay = false;
    friend bool operator==(const Event&, const Event&) = default;
};

using Draft = std::variant<Reminder, Event>;
using Outcome = std::variant<Draft, Problem>;

// The line's title and the time it names at its end or start, if any.
Parsed parse(std::string_view line);

// The line as a reminder or event on `day` (none: an undated reminder of the whole line).
Outcome draft(std::string_view line, Kind kind, std::optional<Date> day, bool readTime, const DayCalendar& calendar);

}  // namespace QuickEntry
