#pragma once
// Numbers as the advisor writes them: the same in every locale, and safe for values
// that are not finite (those never reach an integer conversion).

#include <string>

namespace NumberText {

// "%.0f" in the C locale (an exact half goes to the even neighbour); "?" when not finite.
std::string fixed0(double value);
// "%.1f" in the C locale; "?" when not finite.
std::string fixed1(double value);
// The value truncated towards zero, written as a whole number of any size; "?" when not
// finite.
std::string truncated(double value);
// The value rounded to a whole number, halves away from zero; "?" when not finite.
std::string rounded(double value);

// The value truncated towards zero as a whole number, held within the range of int;
// 0 when not a number.
int truncatedInt(double value);
// The same, rounded with halves away from zero.
int roundedInt(double value);

}  // namespace NumberText
