/*
 * Holds the scheme table against the theme files and licence text that the foot-themes package
 * installs, and checks the rules of SchemeLibrary that need no files. Each theme file is read into
 * settings and turned into an Entry with the same fallbacks the table uses, so whole entries can
 * be compared. The two tests that read the package fail where it is not installed. The rest cover
 * row shape, darkness, renamed schemes, the built-in list and the table parser.
 */
#include "TermCore/Schemes/SchemeLibrary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unordered_set>

namespace schemeLibraryTest {
namespace {

namespace fs = std::filesystem;

const fs::path themes = "/usr/share/foot/themes";

// Strips spaces and tabs only; a blank text gives "".
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string upper(std::string text) {
    // toupper is undefined for negative values other than EOF, so the character is made unsigned
    // first.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A theme file's settings, "section.key" to value, comments and blank lines left out.
std::map<std::string, std::string> themeSettings(const fs::path& file) {
    std::ifstream in(file);
    std::map<std::string, std::string> settings;
    std::string section, line;
    while (std::getline(in, line)) {
        // Everything from the first '#' on is a comment, which works because these files write
        // colours without one. With no '#', find() gives npos and the whole line is kept.
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        if (line.front() == '[') {
            // For "[colors]" the bracket is at 7, so six characters from index 1 give "colors".
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const auto equals = line.find('=');
        settings[section + "." + trimmed(line.substr(0, equals))] = trimmed(line.substr(equals + 1));
    }
    return settings;
}

// The entry a theme file describes: a missing cursor colour is the foreground (the
// file's cursor line names the text colour first, then the cursor's), a missing
// selection colour ANSI 8.
SchemeLibrary::Entry entryOfThemeFile(const fs::path& file) {
    // Required settings are read with at(), which throws when one is missing, while optional ones
    // go through operator[] or count().
    auto s = themeSettings(file);
    SchemeLibrary::Entry e;
    e.name = file.filename().string();
    e.license = "MIT";
    e.source = "https://codeberg.org/dnkl/foot/src/tag/1.13.1/themes/" + e.name;
    e.background = upper(s.at("colors.background"));
    e.foreground = upper(s.at("colors.foreground"));
    // The regular colours go in first, so bright0 lands at index 8, where the selection fallback
    // below looks for it.
    for (const char* kind : {"regular", "bright"})
        for (int i = 0; i < 8; ++i) e.ansi.push_back(upper(s.at(std::string("colors.") + kind + std::to_string(i))));
    const std::string cursor = s["cursor.color"];
    // Takes what follows the first space: "111111 dcdccc" gives DCDCCC.
    e.cursor = cursor.empty() ? e.foreground : upper(trimmed(cursor.substr(cursor.find(' '))));
    e.selection = s.count("colors.selection-background") ? upper(s["colors.selection-background"]) : e.ansi[8];
    return e;
}

// Lower-case digits are rejected, because the table stores colours in upper case.
bool isColor(const std::string& c) {
    return c.size() == 6 && std::all_of(c.begin(), c.end(), [](char d) { return std::isdigit(d) || (d >= 'A' && d <= 'F'); });
}

TEST(SchemeLibrary, EveryRowEqualsItsThemeFile) {
    ASSERT_TRUE(fs::is_directory(themes)) << "foot-themes is not installed (scripts/install-deps)";
    std::map<std::string, SchemeLibrary::Entry> expected;
    for (const auto& file : fs::directory_iterator(themes)) expected[file.path().filename()] = entryOfThemeFile(file);
    // Fixing the count makes a package with more or fewer themes show up here.
    EXPECT_EQ(expected.size(), 44u);
    ASSERT_EQ(SchemeLibrary::all().size(), expected.size());
    for (const SchemeLibrary::Entry& entry : SchemeLibrary::all()) {
        // Checked before the lookup, since operator[] would insert an empty entry for an unknown
        // name.
        ASSERT_TRUE(expected.count(entry.name)) << entry.name;
        EXPECT_EQ(entry, expected[entry.name]) << entry.name;
    }
}

TEST(SchemeLibrary, TableRowsAreWellFormed) {
    std::set<std::string> names;
    std::set<std::string> builtIn;
    for (const auto& e : SchemeLibrary::builtIn()) builtIn.insert(e.name);
    const auto& all = SchemeLibrary::all();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& e = all[i];
        EXPECT_TRUE(names.insert(e.name).second) << "duplicate " << e.name;
        EXPECT_FALSE(builtIn.count(e.name)) << e.name;
        EXPECT_LE(e.name.size(), 33u);
        // Names are printable ASCII without spaces.
        EXPECT_TRUE(std::all_of(e.name.begin(), e.name.end(), [](char c) { return c > ' ' && c < 127; })) << e.name;
        if (i > 0) {
            // The comparison is strict and ignores case, so two names differing only in case fail
            // too. Folding to upper case matters for '_', which sorts after upper-case letters but
            // before lower-case ones.
            EXPECT_LT(upper(all[i - 1].name), upper(e.name)) << "order";
        }
        ASSERT_EQ(e.ansi.size(), 16u);
        for (const auto& c : e.ansi) EXPECT_TRUE(isColor(c)) << e.name << " " << c;
        for (const auto& c : {e.background, e.foreground, e.cursor, e.selection}) EXPECT_TRUE(isColor(c)) << e.name;
    }
}

TEST(SchemeLibrary, LicenceTextIsThePackagesExpatText) {
    // The package's copyright file holds the text indented by one space, " ." for an
    // empty line, after "License: Expat" (the first such paragraph is the files' own).
    std::ifstream in("/usr/share/doc/foot-themes/copyright");
    ASSERT_TRUE(in) << "foot-themes is not installed";
    std::string line, text;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line == "License: Expat") {
            inside = true;
            continue;
        }
        if (!inside) continue;
        // The paragraph ends at the first line that is empty or not indented.
        if (line.empty() || line[0] != ' ') break;
        text += (line == " ." ? "" : line.substr(1)) + "\n";
    }
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(std::string(SchemeLibrary::licenseText()), "Copyright (c) 2018 Daniel Eklöf\n\n" + text);
}

TEST(SchemeLibrary, DarknessRule) {
    // The border lies between the greys 757575 and 767676. Text that is not a number counts as 0,
    // which is black and therefore dark.
    const std::vector<std::pair<std::string, bool>> cases{
        {"757575", true},  {"767676", false}, {"1E1E1E", true}, {"002B36", true}, {"FFFFFF", false},
        {"FDF6E3", false}, {"", true},        {"zzzzzz", true}, {"fdf6e3", false},
    };
    for (const auto& [color, dark] : cases) EXPECT_EQ(SchemeLibrary::isDark(color), dark) << color;
    // The whole text must be hex digits: a '#' or a leading blank gives 0. Longer numbers are not
    // cut to six digits.
    const std::vector<std::pair<std::string, std::uint64_t>> numbers{
        {"1E1E1E", 0x1E1E1E}, {"fdf6e3", 0xFDF6E3}, {"", 0}, {"#1E1E1E", 0}, {"12345678", 0x12345678}, {" 1", 0},
    };
    for (const auto& [color, n] : numbers) EXPECT_EQ(SchemeLibrary::colorNumber(color), n) << color;
    EXPECT_TRUE(SchemeLibrary::builtIn().front().isDark());
    EXPECT_FALSE(SchemeLibrary::builtIn()[1].isDark());
}

TEST(SchemeLibrary, FormerNamesMapToCurrentOnes) {
    // Only the exact former names are translated. Current, unknown and empty names come back
    // unchanged, so mapping a name twice does no harm.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Vantor Dark", "Kelvane Dark"}, {"Vantor Light", "Kelvane Light"}, {"Kelvane Dark", "Kelvane Dark"},
        {"vantor dark", "vantor dark"},  {"Dracula", "Dracula"},             {"", ""},
    };
    for (const auto& [stored, current] : cases) EXPECT_EQ(SchemeLibrary::currentName(stored), current) << stored;
}

TEST(SchemeLibrary, BuiltInSchemes) {
    const auto& b = SchemeLibrary::builtIn();
    ASSERT_EQ(b.size(), 5u);
    EXPECT_EQ(b.front().name, "Kelvane Dark");
    EXPECT_EQ(b.back().name, "Dracula");
    // The first two schemes share one ANSI palette, and so do the third and fourth.
    EXPECT_EQ(b[0].ansi, b[1].ansi);
    EXPECT_EQ(b[2].ansi, b[3].ansi);
    EXPECT_EQ(b[4].ansi[15], "FFFFFF");
    for (const auto& e : b) {
        EXPECT_TRUE(e.license.empty() && e.source.empty()) << e.name;
        EXPECT_EQ(e.ansi.size(), 16u);
    }
    std::unordered_set<SchemeLibrary::Entry> set(b.begin(), b.end());
    // Inserting an equal entry again must not grow the set, which needs hash and equality to
    // agree.
    set.insert(b[0]);
    EXPECT_EQ(set.size(), 5u);
}

TEST(SchemeLibrary, TableParsingSkipsRowsOfTheWrongFieldCount) {
    // Twenty colours: four leading ones, of which the first is the background and the fourth the
    // selection, then the sixteen ANSI colours. With name, licence and source a row has 23 fields.
    const std::string colours = "|000000|111111|222222|333333|000000|000000|000000|000000|000000|000000|000000|000000"
                                "|000000|000000|000000|000000|000000|000000|000000|FFFFFF";
    const std::string table = "good|MIT|src" + colours + "\n\n" +           // 23 fields, then an empty row
                              "short|MIT" + colours + "\n" +                // 22
                              "long|MIT|src|x" + colours + "\n" +           // 24
                              "emptyField||src" + colours;                  // an empty licence still counts
    // The last row has no line break after it and must still be read.
    const auto entries = SchemeLibrary::parseTable(table);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "good");
    EXPECT_EQ(entries[0].background, "000000");
    EXPECT_EQ(entries[0].selection, "333333");
    EXPECT_EQ(entries[0].ansi.back(), "FFFFFF");
    EXPECT_EQ(entries[1].name, "emptyField");
    EXPECT_EQ(entries[1].license, "");
    EXPECT_TRUE(SchemeLibrary::parseTable("").empty());
}

}  // namespace
}  // namespace schemeLibraryTest
