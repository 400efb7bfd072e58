#pragma once
// What the three text readers of scheme files share: the text's lines, trimming, the
// key/value cut and the palette with its other keys.

#include "TermCore/Schemes/TerminalColors.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SchemeLines {

// The bytes read as UTF-8 (each ill-formed sequence a U+FFFD), cut at every line break
// (LF, CR, CR LF, VT, FF, U+0085, U+2028, U+2029), empty lines left out.
std::vector<std::string> lines(std::string_view bytes);

// True for a space, a tab or another space separator (U+00A0, U+2000-U+200A, …) at the
// start of the text; `blankLength` is its length in bytes, 0 when it is none.
std::size_t blankLength(std::string_view text);

// The text without blanks at either end.
std::string_view trimmed(std::string_view text);

// The words of a line between runs of blanks.
std::vector<std::string_view> words(std::string_view line);

struct Cut {
    std::string_view key;
    std::optional<std::string_view> value;  // absent without a separator or nothing after it
};

// Separators at the start are skipped; the key runs to the next separator and the value
// is all after it. Absent when nothing but separators is left for a key.
std::optional<Cut> cut(std::string_view line, char separator);

// A decimal integer with an optional sign, nothing else; absent when it does not fit.
std::optional<long long> integer(std::string_view text);

// The palette (ANSI index to colour) and the other keys a reader collected; a later
// line replaces an earlier one.
struct Collected {
    std::map<long long, std::string> palette;
    std::map<std::string, std::string, std::less<>> keys;

    std::optional<std::string> key(std::string_view name) const;
    // The colour set when indexes 0-15, the foreground and the background are all there.
    std::optional<TerminalText::Colors> colors(std::string_view foreground, std::string_view background,
                                               std::string_view cursor, std::string_view selection) const;
};

// "#" and the colour in lower case, as the text writers put colours.
std::string hashed(std::string_view color);

}  // namespace SchemeLines
