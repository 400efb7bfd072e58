/*
 * A boundary is found by comparing the character at an offset with the nearest one before it that
 * is not looked through. Nothing is kept between calls, and offsets are bytes that should fall on
 * the start of a character. White space is tested separately, on the character at the offset
 * alone.
 */
#include "VantorCore/Text/WordBoundary.hpp"

#include "VantorCore/Text/Utf8.hpp"

#include <unicode/uchar.h>

#include <utility>

namespace Text {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t at) {
    const Utf8::Decoded decoded = Utf8::decodeFirst(text.substr(at));
    return {decoded.value, decoded.length};
}

// The code point that ends just before `end` and where it starts.
std::pair<char32_t, std::size_t> decodeBefore(std::string_view text, std::size_t end) {
    // `end` must be above 0, or this wraps round.
    std::size_t start = end - 1;
    // A sequence has at most four bytes, so three steps back are enough, and a long run of
    // continuation bytes costs no more.
    for (int back = 0; back < 3 && start > 0 && continuation(static_cast<unsigned char>(text[start])); ++back) --start;
    const auto [value, length] = decodeAt(text, start);
    // A sequence that stops short of `end` does not own the last byte: after "a\x80" the step back
    // reaches "a", of length 1, so the stray byte counts alone as U+FFFD.
    if (start + length == end) return {value, start};
    return {replacement, end - 1};
}

// Marks that extend the character before them, and format characters.
bool transparent(char32_t c) {
    if (c < 0x80) return false;
    const auto point = static_cast<UChar32>(c);
    return u_hasBinaryProperty(point, UCHAR_GRAPHEME_EXTEND) || u_charType(point) == U_FORMAT_CHAR;
}

bool wordCharacter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (c == 0x200C || c == 0x200D) return true;
    const auto point = static_cast<UChar32>(c);
    return u_hasBinaryProperty(point, UCHAR_ALPHABETIC) ||
           (U_GET_GC_MASK(point) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

}  // namespace

bool isWordBoundary(std::string_view text, std::size_t at) {
    bool here = false;
    if (at < text.size()) {
        const char32_t c = decodeAt(text, at).first;
        // A mark belongs to the character before it, so no boundary lies in front of it. In "e"
        // followed by U+0301, offset 1 is none, while offset 3, the end, looks back past the mark
        // to "e" and is one.
        if (transparent(c)) return false;
        here = wordCharacter(c);
    }
    // Stays false at the start of the text, or when only characters that are looked through come
    // before.
    bool before = false;
    for (std::size_t end = at; end > 0;) {
        const auto [c, start] = decodeBefore(text, end);
        if (!transparent(c)) {
            before = wordCharacter(c);
            break;
        }
        end = start;
    }
    return here != before;
}

std::size_t whiteSpaceAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const auto [c, length] = decodeAt(text, at);
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r') ? 1 : 0;
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) ? length : 0;
}

std::size_t skipWhiteSpace(std::string_view text, std::size_t at) {
    while (const std::size_t length = whiteSpaceAt(text, at)) at += length;
    return at;
}

}  // namespace Text
