#pragma once
// Times in the notices sent to paired devices, in a given time zone (an IANA identifier;
// SystemZone::identifier() for the user's): "HH:mm" for a date on the same day as `now`,
// else "dd.MM HH:mm"; and a weekday with the hour as the locale writes it ("EEEjm").

#include "Platform/Clock.hpp"

#include <string>

namespace NoticeTimes {

std::string clockTime(Date date, Date now, const std::string& zone);

// Weekday and time in `locale`'s own pattern (ICU's skeleton "EEEjm").
std::string weekdayTime(Date date, const std::string& locale, const std::string& zone);

}  // namespace NoticeTimes
