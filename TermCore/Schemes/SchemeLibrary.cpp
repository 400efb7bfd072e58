/*
 * Supplies colour schemes from two sources, a constant text table and a handful of literals, both
 * built on first use and then kept, so references to the lists stay valid until the program ends.
 * The table is cut into rows and then into fields, and rows of the wrong shape are dropped.
 * Darkness is computed from a colour's text by way of its number and its relative luminance.
 */
#include "TermCore/Schemes/SchemeLibrary.hpp"

#include "TermCore/Schemes/SchemeTable.hpp"

#include <cmath>
#include <functional>

namespace SchemeLibrary {

namespace {

// Seven leading fields, name to selection, and 16 ANSI colours.
constexpr std::size_t fieldCount = 23;

// The pieces are views into the text, which must outlive them. With keepEmpty, "a||b" gives "a",
// "" and "b"; without it, "a" and "b".
std::vector<std::string_view> split(std::string_view text, char separator, bool keepEmpty) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        if (keepEmpty || !piece.empty()) pieces.push_back(piece);
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

Entry entry(std::string name, std::string background, std::string foreground, std::string cursor,
            std::string selection, std::vector<std::string> ansi) {
    return Entry{std::move(name), "", "", std::move(background), std::move(foreground), std::move(cursor),
                 std::move(selection), std::move(ansi)};
}

// Turns an sRGB channel, 0 to 255, into linear light between 0 and 1. Bytes up to 10 take the
// straight segment (10 / 255 is about 0.0392), larger ones the power curve.
double linear(std::uint64_t byte) {
    const double c = byte / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

bool Entry::isDark() const { return SchemeLibrary::isDark(background); }

std::vector<Entry> parseTable(std::string_view table) {
    std::vector<Entry> entries;
    // Empty rows are dropped but empty fields are kept: a scheme without a licence still has its
    // later fields in their places.
    for (std::string_view row : split(table, '\n', false)) {
        const std::vector<std::string_view> f = split(row, '|', true);
        if (f.size() != fieldCount) continue;
        // The ANSI colours start at field 7, after name, licence, source, background, foreground,
        // cursor and selection.
        std::vector<std::string> ansi(f.begin() + 7, f.end());
        entries.push_back(Entry{std::string(f[0]), std::string(f[1]), std::string(f[2]), std::string(f[3]),
                                std::string(f[4]), std::string(f[5]), std::string(f[6]), std::move(ansi)});
    }
    return entries;
}

const std::vector<Entry>& all() {
    static const std::vector<Entry> entries = parseTable(tableText());
    return entries;
}

const std::vector<Entry>& builtIn() {
    static const std::vector<Entry> entries = [] {
        // The two Kelvane schemes share this palette and differ only in their other four colours;
        // the two Solarized schemes share theirs likewise.
        const std::vector<std::string> product{"000000", "C23621", "25BC24", "ADAD27", "492EE1", "D338D3",
                                               "33BBC8", "CBCCCD", "818383", "FC391F", "31E722", "EAEC23",
                                               "5833FF", "F935F8", "14F0F0", "E9EBEB"};
        const std::vector<std::string> solarized{"073642", "DC322F", "859900", "B58900", "268BD2", "D33682",
                                                 "2AA198", "EEE8D5", "002B36", "CB4B16", "586E75", "657B83",
                                                 "839496", "6C71C4", "93A1A1", "FDF6E3"};
        const std::vector<std::string> dracula{"21222C", "FF5555", "50FA7B", "F1FA8C", "BD93F9", "FF79C6",
                                               "8BE9FD", "F8F8F2", "6272A4", "FF6E6E", "69FF94", "FFFFA5",
                                               "D6ACFF", "FF92DF", "A4FFFF", "FFFFFF"};
        return std::vector<Entry>{
            entry("Kelvane Dark", "1E1E1E", "E6E6E6", "E6E6E6", "3A5A8C", product),
            entry("Kelvane Light", "FFFFFF", "1D1D1F", "1D1D1F", "B4D5FE", product),
            entry("Solarized Dark", "002B36", "839496", "93A1A1", "073642", solarized),
            entry("Solarized Light", "FDF6E3", "657B83", "586E75", "EEE8D5", solarized),
            entry("Dracula", "282A36", "F8F8F2", "F8F8F2", "44475A", dracula),
        };
    }();
    return entries;
}

std::string currentName(std::string_view storedName) {
    if (storedName == "Vantor Dark") return "Kelvane Dark";
    if (storedName == "Vantor Light") return "Kelvane Light";
    return std::string(storedName);
}

std::uint64_t colorNumber(std::string_view color) {
    // Sixteen digits fill exactly 64 bits, so the limit keeps the multiplication below from
    // overflowing.
    if (color.empty() || color.size() > 16) return 0;
    std::uint64_t value = 0;
    for (char c : color) {
        std::uint64_t digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint64_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint64_t>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint64_t>(c - 'a' + 10);
        } else {
            return 0;
        }
        // Each digit shifts the earlier ones up by four bits: "1E" becomes 1, then 1 * 16 + 14 =
        // 30.
        value = value * 16 + digit;
    }
    return value;
}

bool isDark(std::string_view color) {
    // Text that is not a number arrives here as 0 and therefore counts as dark.
    const std::uint64_t n = colorNumber(color);
    // The weights add up to 1, so a grey's luminance equals that of its single channel: "1E1E1E"
    // gives about 0.013, which is dark, and "FFFFFF" gives 1, which is light. Bits above the
    // lowest 24 are ignored.
    const double luminance =
        0.2126 * linear((n >> 16) & 0xFF) + 0.7152 * linear((n >> 8) & 0xFF) + 0.0722 * linear(n & 0xFF);
    return luminance < 0.18;
}

std::string_view licenseText() { return collectionLicense(); }

}  // namespace SchemeLibrary

// Mixes in the same fields that equality compares, so equal entries hash alike. Each step depends
// on the seed so far, which makes the order of the fields count.
std::size_t std::hash<SchemeLibrary::Entry>::operator()(const SchemeLibrary::Entry& entry) const noexcept {
    std::size_t seed = 0;
    const auto mix = [&seed](std::string_view text) {
        seed ^= std::hash<std::string_view>{}(text) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    for (const std::string* field : {&entry.name, &entry.license, &entry.source, &entry.background,
                                     &entry.foreground, &entry.cursor, &entry.selection})
        mix(*field);
    for (const std::string& color : entry.ansi) mix(color);
    return seed;
}
