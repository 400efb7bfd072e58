/*
 * Both public functions hand a character test to one template, which decodes whole code points and
 * shrinks the view from the front, then from the back. The result is a view into the caller's
 * bytes, so it lives no longer than they do.
 */
#include "VantorCore/Text/Trimmed.hpp"

#include "VantorCore/Text/Utf8.hpp"

#include <unicode/uchar.h>

namespace Text {

namespace {

template <class Blank> std::string_view trimmed(std::string_view text, Blank blank) {
    while (!text.empty()) {
        const Utf8::Decoded first = Utf8::decodeFirst(text);
        if (!first.wellFormed || !blank(first.value)) break;
        text.remove_prefix(first.length);
    }
    while (!text.empty()) {
        // The last code point starts at the last byte that is not a continuation byte.
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        const Utf8::Decoded last = Utf8::decodeFirst(text.substr(start));
        // The length must reach the end of the text: in "a \x80" the step back lands on the space,
        // whose length 1 is not the 2 bytes left, so trimming stops.
        if (!last.wellFormed || last.length != text.size() - start || !blank(last.value)) break;
        text.remove_suffix(last.length);
    }
    return text;
}

}  // namespace

std::string_view trimmedSpaces(std::string_view text) {
    return trimmed(text, [](char32_t c) {
        return c == '\t' || (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_ZS_MASK) != 0;
    });
}

std::string_view trimmedWhiteSpace(std::string_view text) {
    return trimmed(text, [](char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0; });
}

}  // namespace Text
