#pragma once
// UTF-8 checks and repair for text read from files and other processes.

#include <string>
#include <string_view>

namespace Utf8 {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF).
bool isValid(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string repaired(std::string_view bytes);

}  // namespace Utf8
