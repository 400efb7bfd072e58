#pragma once
// The key of a UTC day in the power history, "yyyy-MM-dd", as day files are named.

#include "Platform/Clock.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace PowerDayKey {

// The UTC day holding `date`.
std::string of(Date date);
// Midnight UTC of a key; nothing unless the text is exactly four, two and two digits
// joined by "-" naming a real date.
std::optional<Date> parse(std::string_view key);

}  // namespace PowerDayKey
