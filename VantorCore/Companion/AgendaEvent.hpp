#pragma once
// One calendar event as a companion app hands it over, for the day plan and the agenda.

#include "Platform/Clock.hpp"

#include <optional>
#include <string>
#include <vector>

struct AgendaEvent {
    std::string id;
    std::string title;
    Date start{};
    Date end{};
    bool allDay = false;
    double red = 0, green = 0, blue = 0;
    std::vector<std::string> texts;  // free texts a meeting link is looked for in
    bool declined = false;
    bool tentative = false;

    // The first video-meeting link among `texts` (MeetingLinks::first).
    std::optional<std::string> link() const;

    friend bool operator==(const AgendaEvent&, const AgendaEvent&) = default;
};
