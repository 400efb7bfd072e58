/*
 * Breaks scheme text into lines, words and key/value pairs, and turns what a reader collected into
 * a colour set. Lines and words share one splitter that takes a function measuring the separator
 * at a given place. Lines come back as owned strings, while words, cuts and trimmed texts are
 * views into the caller's text and must not outlive it.
 */
#include "TermCore/Schemes/SchemeLines.hpp"

#include "VantorCore/Text/Utf8.hpp"

#include <charconv>

namespace SchemeLines {

namespace {

// The length of the line break at the start of `text`, 0 when there is none.
std::size_t breakLength(std::string_view text) {
    // The text must not be empty; the splitter below asks only at positions before the end.
    const char c = text[0];
    // CR LF is taken as one break of two bytes.
    if (c == '\r') return text.size() > 1 && text[1] == '\n' ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    // U+0085 takes two bytes in UTF-8, U+2028 and U+2029 three each.
    if (text.starts_with("\xC2\x85") || text.starts_with("\xE2\x80\xA8") || text.starts_with("\xE2\x80\xA9")) {
        return text[0] == '\xC2' ? 2 : 3;
    }
    return 0;
}

// The non-empty pieces of `text` between separators; `separatorLength` gives the length
// of the separator at the start of a text, 0 for none.
std::vector<std::string_view> pieces(std::string_view text, std::size_t (*separatorLength)(std::string_view)) {
    std::vector<std::string_view> out;
    std::size_t start = 0, at = 0;
    while (at < text.size()) {
        if (const std::size_t n = separatorLength(text.substr(at))) {
            // Nothing is added between adjacent separators, so runs of them act as one.
            if (at > start) out.push_back(text.substr(start, at - start));
            at += n;
            start = at;
        } else {
            ++at;
        }
    }
    if (at > start) out.push_back(text.substr(start, at - start));
    return out;
}

}  // namespace

std::vector<std::string> lines(std::string_view bytes) {
    const std::string text = Utf8::repaired(bytes);
    const std::vector<std::string_view> found = pieces(text, breakLength);
    // The pieces point into the local repaired text, so they are copied before it goes away.
    return std::vector<std::string>(found.begin(), found.end());
}

std::size_t blankLength(std::string_view text) {
    // The 0 for empty text is what ends the first loop of the trimming below when everything was
    // blank.
    if (text.empty()) return 0;
    if (text[0] == ' ' || text[0] == '\t') return 1;
    const auto decoded = Utf8::decodeFirst(text);
    const char32_t c = decoded.value;
    const bool separator = c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
                           c == 0x205F || c == 0x3000;
    return separator ? decoded.length : 0;
}

std::string_view trimmed(std::string_view text) {
    while (const std::size_t n = blankLength(text)) text.remove_prefix(n);
    // From the end: the last character starts at the last byte that is not a continuation.
    while (!text.empty()) {
        // Steps back over continuation bytes to the start of the last character: for U+00A0, the
        // bytes C2 A0, from A0 to C2.
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        // The blank must reach exactly to the end of the text; otherwise the last character stays
        // and trimming is done.
        if (blankLength(text.substr(start)) != text.size() - start) break;
        text.remove_suffix(text.size() - start);
    }
    return text;
}

std::vector<std::string_view> words(std::string_view line) { return pieces(line, blankLength); }

// With "=" as the separator, "==a=b=c" gives the key "a" and the value "b=c"; "a=" gives the key
// "a" and no value. Blanks are left in place, so callers trim both parts.
std::optional<Cut> cut(std::string_view line, char separator) {
    const std::size_t keyStart = line.find_first_not_of(separator);
    if (keyStart == std::string_view::npos) return std::nullopt;
    line.remove_prefix(keyStart);
    const std::size_t at = line.find(separator);
    if (at == std::string_view::npos) return Cut{line, std::nullopt};
    const std::string_view value = line.substr(at + 1);
    return Cut{line.substr(0, at), value.empty() ? std::nullopt : std::optional(value)};
}

std::optional<long long> integer(std::string_view text) {
    // std::from_chars takes a minus sign but no plus, so the plus is removed here, and "+-5" has
    // to be refused separately.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    long long n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The end must be reached, so "12x" is refused although its digits were read.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

std::optional<std::string> Collected::key(std::string_view name) const {
    // The map's transparent comparison finds a string view without building a string.
    const auto found = keys.find(name);
    if (found == keys.end()) return std::nullopt;
    return found->second;
}

std::optional<TerminalText::Colors> Collected::colors(std::string_view foreground, std::string_view background,
                                                      std::string_view cursor, std::string_view selection) const {
    TerminalText::Colors colors;
    // Goes by index, so the list is in ANSI order whatever the order of the lines. One missing
    // index refuses the whole set; indexes outside 0-15 are ignored.
    for (long long i = 0; i < 16; ++i) {
        const auto found = palette.find(i);
        if (found == palette.end()) return std::nullopt;
        colors.ansi.push_back(found->second);
    }
    const auto fg = key(foreground), bg = key(background);
    if (!fg || !bg) return std::nullopt;
    colors.foreground = *fg;
    colors.background = *bg;
    // These two may be absent; the set then stays without them and writers fill in a substitute.
    colors.cursor = key(cursor);
    colors.selection = key(selection);
    return colors;
}

std::string hashed(std::string_view color) {
    std::string out = "#";
    for (char c : color) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

}  // namespace SchemeLines
