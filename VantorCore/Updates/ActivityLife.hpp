#pragma once
// How long something the owner starts should live, as typed: "45m", "2h", "90s", or a
// bare number of minutes.

#include <optional>
#include <string_view>

namespace NotchActivities {

// Seconds of a life text: trimmed and lower-cased, a last "s", "m" or "h" is the unit,
// a last digit means minutes; the rest must read as a number above 0. None otherwise.
std::optional<double> life(std::string_view text);

}  // namespace NotchActivities
