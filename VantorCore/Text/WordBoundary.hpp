#pragma once
// The word boundaries and white space of the system's regular expressions, tested by
// hand on UTF-8 text, for the few fixed patterns that outside text of any length meets
// on a hot path. They agree with the expression engine's `\b` and `\s`: a word is made
// of letters, marks, decimal digits, connector punctuation and the two joiners; marks
// that extend a character and format characters are looked through; ill-formed bytes
// read as U+FFFD.

#include <cstddef>
#include <string_view>

namespace Text {

// `\b` at byte offset `at` (0...size) of `text`.
bool isWordBoundary(std::string_view text, std::size_t at);

// The length in bytes of the `\s` character (one with the Unicode White_Space property:
// tab to carriage return, space, next line, the separators) at `at`; 0 when there is
// none there.
std::size_t whiteSpaceAt(std::string_view text, std::size_t at);

// `at` moved past every white space character there.
std::size_t skipWhiteSpace(std::string_view text, std::size_t at);

}  // namespace Text
