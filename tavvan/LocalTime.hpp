#pragma once
// Dates as people read them in a terminal: local time, formatted with strftime.

#include "Platform/Clock.hpp"

#include <string>

namespace tavvan {

// `date` in the local time zone with a strftime pattern ("%H:%M", "%Y-%m-%d %H:%M").
std::string localTime(Date date, const char* pattern);

}  // namespace tavvan
