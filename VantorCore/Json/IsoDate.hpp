#pragma once
// ISO-8601 internet date-time text with whole seconds, as the store writes dates.

#include "Platform/Clock.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace IsoDate {

// "2026-12-16T02:54:01Z": UTC, the fraction of a second dropped.
std::string format(Date date);

// Reads "YYYY-MM-DDTHH:MM:SSZ" or the same with a "+HH:MM"/"-HH:MM" offset. A fraction
// of a second, a missing zone or any other form gives nothing.
std::optional<Date> parse(std::string_view text);

}  // namespace IsoDate
