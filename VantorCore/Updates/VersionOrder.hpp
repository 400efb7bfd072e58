#pragma once
// The one order of version texts that every update comparison uses. Versions are read
// leniently: whatever is not a number separates numbers.

#include <cstdint>
#include <string_view>
#include <vector>

namespace AppUpdates {

// The numbers of a version text: split at every character that is not numeric (any
// Unicode numeric character counts), each piece cut to its first 9 characters and read
// as a decimal integer; pieces that do not read (numeric characters that are not ASCII
// digits) are dropped. "2.0b3" gives 2, 0, 3.
std::vector<std::int64_t> versionNumbers(std::string_view version);

// Whether `a` is strictly newer than `b`: compared number by number, a missing number
// counting as 0; false when either gives no numbers.
bool isNewer(std::string_view a, std::string_view b);

}  // namespace AppUpdates
