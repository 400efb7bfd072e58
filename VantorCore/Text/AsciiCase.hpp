#pragma once
// Letter case of identifiers (device udids, hexadecimal keys): ASCII letters only, every
// other byte kept as it is.

#include <string>
#include <string_view>

namespace Text {

std::string upperASCII(std::string text);
std::string lowerASCII(std::string text);
// True when `a` and `b` differ at most in the case of ASCII letters.
bool sameIgnoringASCIICase(std::string_view a, std::string_view b);

}  // namespace Text
