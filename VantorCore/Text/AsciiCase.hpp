#pragma once
// Letter case of identifiers (device udids, hexadecimal keys): ASCII letters only, every
// other byte kept as it is.

#include <string>

namespace Text {

std::string upperASCII(std::string text);
std::string lowerASCII(std::string text);

}  // namespace Text
