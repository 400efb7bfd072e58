#pragma once
// UTF-8 checks and repair for text read from files and other processes.

#include <cstddef>
#include <string>
#include <string_view>

namespace Utf8 {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF).
bool isValid(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string repaired(std::string_view bytes);

struct Decoded {
    char32_t value;
    std::size_t length;       // bytes taken
    bool wellFormed = true;   // false for the U+FFFD that stands for ill-formed bytes
};

// The code point at the start of `bytes`, which is not empty. An ill-formed sequence
// reads as U+FFFD over its maximal ill-formed part, as `repaired` replaces it.
Decoded decodeFirst(std::string_view bytes);

}  // namespace Utf8
