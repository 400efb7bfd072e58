#pragma once
// The built-in library of terminal colour schemes: the collection read from one constant
// table, five built-in schemes, the names they were once stored under and the rule that
// tells a dark colour from a light one.
//
// A colour is six upper-case hexadecimal digits, red, green, blue, without "#"
// ("1E1E1E"). Its number is the hexadecimal number it spells; a text that is not one
// (the empty text included) counts as 0, black.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace SchemeLibrary {

struct Entry {
    std::string name;     // also the scheme's identity: profiles store schemes by name
    std::string license;  // SPDX expression; empty for the built-in schemes
    std::string source;   // where the scheme comes from; empty for the built-in schemes
    std::string background;
    std::string foreground;
    std::string cursor;
    std::string selection;          // selection background
    std::vector<std::string> ansi;  // 0-7 black … white, 8-15 their bright versions

    bool operator==(const Entry&) const = default;

    // The darkness rule applied to the background.
    bool isDark() const;
};

// The collection, in table order; parsed on first use and kept.
const std::vector<Entry>& all();

// The five built-in schemes, "Kelvane Dark" first and "Dracula" last.
const std::vector<Entry>& builtIn();

// The current name of a stored scheme name: the two former names of the product's own
// schemes map to their new names (exact, case-sensitive); any other name stays.
std::string currentName(std::string_view storedName);

// True when the colour's relative luminance is below 0.18.
bool isDark(std::string_view color);

// The colour's number, red in bits 16-23, green 8-15, blue 0-7; 0 when the text is not a
// hexadecimal number (of at most 16 digits).
std::uint64_t colorNumber(std::string_view color);

// The licence of the collection, shown beside it.
std::string_view licenseText();

// The entries of a scheme table: rows separated by line feeds, 23 fields separated by
// "|" (name, licence, source, background, foreground, cursor, selection, ANSI 0-15).
// Empty rows and rows of any other field count are left out.
std::vector<Entry> parseTable(std::string_view table);

}  // namespace SchemeLibrary

template <>
struct std::hash<SchemeLibrary::Entry> {
    std::size_t operator()(const SchemeLibrary::Entry& entry) const noexcept;
};
