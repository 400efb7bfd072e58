/*
 * Both functions walk the text one decoded character at a time and add up the UTF-16 units it
 * would take, so an offset costs a walk from the start.
 */
#include "VantorCore/Text/Utf16.hpp"

#include "VantorCore/Text/Utf8.hpp"

namespace Utf16 {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

std::size_t units(char32_t c) { return c > 0xFFFF ? 2 : 1; }

}  // namespace

std::size_t length(std::string_view utf8) {
    std::size_t n = 0;
    while (!utf8.empty()) {
        const Utf8::Decoded d = Utf8::decodeFirst(utf8);
        n += units(d.value);
        utf8.remove_prefix(d.length);
    }
    return n;
}

std::string slice(std::string_view utf8, std::size_t start, std::size_t count) {
    std::string out;
    // The sum is capped, since a large count would otherwise wrap round to a small end.
    const std::size_t end = count > SIZE_MAX - start ? SIZE_MAX : start + count;
    std::size_t at = 0;  // code units before the character being read
    while (!utf8.empty() && at < end) {
        const Utf8::Decoded d = Utf8::decodeFirst(utf8);
        const std::size_t next = at + units(d.value);
        if (next > start) {
            if (at >= start && next <= end) {
                // Ill-formed bytes come out as U+FFFD and are not copied, so the slice is
                // well-formed.
                out.append(d.value == 0xFFFD ? replacement : utf8.substr(0, d.length));
            } else {
                // With U+1F600 at units 0 to 2, slices (0, 1) and (1, 1) each give one U+FFFD.
                out.append(replacement);  // the half of a pair that lies inside
            }
        }
        at = next;
        utf8.remove_prefix(d.length);
    }
    return out;
}

}  // namespace Utf16
