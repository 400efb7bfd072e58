/*
 * Changes or ignores case for the letters A to Z alone, without consulting the locale. Bytes of
 * multi-byte UTF-8 characters lie outside both letter ranges and pass through unchanged.
 */
#include "VantorCore/Text/AsciiCase.hpp"

namespace Text {

std::string upperASCII(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string lowerASCII(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool sameIgnoringASCIICase(std::string_view a, std::string_view b) {
    // Folding keeps the length, so different sizes settle the answer.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace Text
