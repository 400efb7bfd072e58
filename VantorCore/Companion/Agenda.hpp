#pragma once
// The owner's day in a compact form for the companion apps: the meeting about to begin,
// the rest of today, today's all-day events and tomorrow's first meeting; and the video
// meeting link among an event's texts.

#include "VantorCore/Companion/AgendaEvent.hpp"
#include "VantorCore/Companion/DayCalendar.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Agenda {

inline constexpr double justStarted = 600;  // seconds a begun meeting still counts as about to begin

struct Day {
    std::optional<AgendaEvent> soon;
    std::vector<AgendaEvent> rest;
    std::int64_t more = 0;
    std::vector<AgendaEvent> allDay;
    std::optional<AgendaEvent> tomorrow;
    friend bool operator==(const Day&, const Day&) = default;
};

// `lead` seconds ahead counts as about to begin; `rows` further events at most.
Day day(const std::vector<AgendaEvent>& events, Date now, double lead, std::int64_t rows, bool showAllDay,
        const DayCalendar& calendar);

// Whole minutes until the event's start, rounded up.
std::int64_t minutes(const AgendaEvent& event, Date now);

}  // namespace Agenda

namespace MeetingLinks {

// The first https link to a known video-meeting service (or a subdomain of one) among
// the texts, as written, without brackets or a sentence's last stop.
std::optional<std::string> first(const std::vector<std::string>& texts);

}  // namespace MeetingLinks
