#pragma once
// Texts with blanks trimmed from both ends, by Unicode's classes rather than ASCII's.

#include <string_view>

namespace Text {

// Without space separators (U+0020, U+00A0, U+2000…U+200A, U+3000, …) and tabs at either end.
std::string_view trimmedSpaces(std::string_view text);

// Without white space and line breaks (Unicode's White_Space property) at either end.
std::string_view trimmedWhiteSpace(std::string_view text);

}  // namespace Text
