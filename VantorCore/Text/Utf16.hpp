#pragma once
// Offsets in UTF-16 code units over UTF-8 text, as accessibility interfaces count them: a
// character outside the Basic Multilingual Plane counts 2, every other one 1 (an
// ill-formed byte sequence counts as the one U+FFFD it reads as).

#include <cstddef>
#include <string>
#include <string_view>

namespace Utf16 {

// The number of UTF-16 code units of the text.
std::size_t length(std::string_view utf8);

// The UTF-8 text of the code units [start, start + count) of the text, clamped to its
// length. A character cut in half by either end is given as U+FFFD.
std::string slice(std::string_view utf8, std::size_t start, std::size_t count);

}  // namespace Utf16
