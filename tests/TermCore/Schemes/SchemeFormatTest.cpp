/*
 * Exercises SchemeFormat in both directions: recognising a file's format, reading colours from it
 * and writing them out again. The palette and ocean() give the one scheme that most tests expect,
 * while small builders wrap it in each format's syntax with chosen defects. Reader tests show
 * which faults lose a single line and which lose the whole import. The last test joins detection,
 * export and import in a round trip over the whole scheme library.
 */
#include "TermCore/Schemes/SchemeFormat.hpp"

#include "Platform/Files.hpp"
#include "Platform/PropertyList.hpp"
#include "TermCore/Schemes/SchemeLibrary.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace schemeFormatTest {
namespace {

using TerminalText::Colors;
using TerminalText::normalizedColor;

// Indexes 0 to 7 are the normal colours and 8 to 15 the bright ones. The digits are upper case
// without '#', the form in which importers return colours.
const std::vector<std::string> palette{"000000", "C23621", "25BC24", "ADAD27", "492EE1", "D338D3",
                                       "33BBC8", "CBCCCD", "818383", "FC391F", "31E722", "EAEC23",
                                       "5833FF", "F935F8", "14F0F0", "E9EBEB"};

// The defaults describe a file that names all colours. Pass std::nullopt for a cursor or selection
// the file under test leaves out.
Colors ocean(std::optional<std::string> cursor = "F0F0F0", std::optional<std::string> selection = "3A5A8C") {
    return Colors{palette, "E6E6E6", "1E1E1E", std::move(cursor), std::move(selection)};
}

// Writes the sixteen palette lines, leaving out index skip. The default -1 matches no index, so
// nothing is left out.
std::string ghosttyPalette(int skip = -1) {
    std::string out;
    for (int i = 0; i < 16; ++i)
        if (i != skip) out += "palette = " + std::to_string(i) + "=#" + palette[static_cast<std::size_t>(i)] + "\n";
    return out;
}

// An unreadable fixture becomes an empty string, which no format recognises, so the caller's
// expectation fails instead of the program.
std::string fixture(const std::string& name) {
    return Files::readRegular(std::string(TAVRIN_FIXTURES) + "/schemes/" + name, 1 << 20).value_or("");
}

TEST(SchemeFormat, CasesRawValuesAndExtensions) {
    std::vector<std::string> names, proposed;
    for (const SchemeFormat& f : SchemeFormat::allCases()) {
        names.emplace_back(f.rawValue());
        EXPECT_EQ(SchemeFormat::fromRawValue(f.rawValue()), f);
        const std::string extension(f.fileExtension());
        // The dot is added only when there is an extension: ghostty has none and gives plain
        // "Ocean".
        proposed.push_back("Ocean" + (extension.empty() ? "" : "." + extension));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"iTerm", "ghostty", "kitty", "warp"}));
    EXPECT_EQ(proposed, (std::vector<std::string>{"Ocean.itermcolors", "Ocean", "Ocean.conf", "Ocean.yaml"}));
    // Raw values match exactly, so another letter case or a trailing space finds no format.
    for (const char* other : {"iterm", "Ghostty", "", "kitty "}) EXPECT_EQ(SchemeFormat::fromRawValue(other), std::nullopt);
    // Four elements left in the set mean that hashing and equality keep the formats apart.
    std::unordered_set<SchemeFormat> set(SchemeFormat::allCases().begin(), SchemeFormat::allCases().end());
    EXPECT_EQ(set.size(), 4u);
}

TEST(SchemeFormat, ColourNormalisation) {
    // A leading quote costs the value its first and last characters without a look at the last:
    // "'1e1e1e;" becomes 1e1e1e, while "1e1e1e;" has no quote, keeps its semicolon and fails. One
    // '#' is dropped, not two. Surrounding blanks go too, including the no-break space and the
    // ideographic space given as UTF-8 bytes. The no-break space literal is split because the hex
    // digits after it would otherwise be taken into the \xA0 escape.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"'#1e1e1e'", "1E1E1E"}, {"\"1E1E1E\"", "1E1E1E"}, {"#1e1e1e", "1E1E1E"}, {"1e1e1e", "1E1E1E"},
        {" \t#aBcDeF\t ", "ABCDEF"}, {"\xC2\xA0" "1e1e1e\xE3\x80\x80", "1E1E1E"},
        {"'1e1e1e;", "1E1E1E"},                // the last character goes, whatever it is
        {"'1e1e1e" "e\xCC\x81", "1E1E1E"},     // … a whole letter with its accent
        {"#fff", std::nullopt}, {"##1e1e1e", std::nullopt}, {"1e1e1e;", std::nullopt}, {"", std::nullopt},
        {"'", std::nullopt}, {"1e1e1g", std::nullopt}, {"1e 1e1e", std::nullopt}, {"#1e1e1e1e", std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(normalizedColor(value), expected) << value;
}

TEST(SchemeFormat, Detection) {
    const std::optional<SchemeFormat> none;
    // The rows also fix precedence and strictness: a palette line wins over terminal_colors even
    // when it comes later, and a kitty colour needs all six digits. An empty property-list
    // dictionary is already enough for iTerm, so detection does not promise that an import will
    // succeed.
    const std::vector<std::tuple<const char*, std::string, std::optional<SchemeFormat>>> cases{
        {"Ghostty", "# x\n  palette = 0=#000000\n", SchemeFormat::ghostty},
        {"Ghostty before Warp", "terminal_colors:\npalette=1=#ffffff\n", SchemeFormat::ghostty},
        {"Warp", "name: x\nterminal_colors:\n", SchemeFormat::warp},
        {"kitty", "foreground #ffffff\ncolor0 #000000\n", SchemeFormat::kitty},
        {"kitty without #", "color0 000000", SchemeFormat::kitty},
        {"kitty, three digits", "color0 #000\n", none},
        {"a property-list dictionary", "<plist><dict/></plist>", SchemeFormat::iTerm},
        {"an old-form dictionary", "{ a = b; }", SchemeFormat::iTerm},
        {"a property-list array", "<plist><array/></plist>", none},
        {"nothing known", "hello\n", none},
        {"empty", "", none},
        {"palette deep in a word", "xpalette = 1", none},
    };
    for (const auto& [what, bytes, expected] : cases) EXPECT_EQ(SchemeFormat::detect(bytes), expected) << what;
    // The binary form comes from a fixture, as it cannot be written readably in the table.
    EXPECT_EQ(SchemeFormat::detect(fixture("Ocean-binary.itermcolors")), SchemeFormat::iTerm);
}

TEST(SchemeFormat, GhosttyReader) {
    const std::string colors = "foreground = e6e6e6\nbackground = '#1E1E1E'\n";
    EXPECT_EQ(SchemeFormat::importColors(ghosttyPalette() + colors), ocean(std::nullopt, std::nullopt));
    EXPECT_EQ(SchemeFormat::importColors(ghosttyPalette(7) + colors), std::nullopt) << "index 7 missing";
    // Sixteen palette lines are not enough by themselves: index 16 does not fill the gap at 7.
    EXPECT_EQ(SchemeFormat::importColors(ghosttyPalette(7) + "palette = 16=#cbcccd\n" + colors), std::nullopt);
    // The index may carry a plus sign, so "+7" supplies the missing entry.
    EXPECT_EQ(SchemeFormat::importColors(ghosttyPalette(7) + "palette = +7=#cbcccd\n" + colors),
              ocean(std::nullopt, std::nullopt));
    EXPECT_EQ(SchemeFormat::importColors(ghosttyPalette() + "foreground = e6e6e6\n"), std::nullopt) << "no background";
    // Line ends are mixed on purpose: CRLF after the cursor and the Unicode line separator after
    // the selection both have to end a line. For the background, the empty value and the
    // three-digit one are passed over, so 1e1e1e holds although a bad line follows it.
    const std::string rest = "palette = 0=#111111\n"               // a later line replaces an earlier one
                             "cursor-color = \"F0F0F0\"\r\nselection-background = #3a5a8c\xE2\x80\xA8"
                             "=foreground=e6e6e6\n"                  // leading separators skipped
                             "background =\nbackground = 1e1e1e\nbackground = #fff\n";
    Colors expected = ocean();
    // The repeated index 0 comes after the full palette, so its value is the one that remains.
    expected.ansi[0] = "111111";
    EXPECT_EQ(SchemeFormat::importColors(ghosttyPalette() + rest), expected);
}

TEST(SchemeFormat, KittyReader) {
    // Only the first word after a key is its value, so trailing words do no harm. Keys outside
    // color0 to color15, such as color16 or a bare color, are ignored.
    std::string file = "# comment\n#color0 #ffffff\nforeground #e6e6e6 trailing words\nbackground 1e1e1e\n"
                       "color16 #ffffff\ncolor #ffffff\ncursor #f0f0f0\nselection_background #3A5A8C\n";
    // A tab separates key and value here, where the lines above use a space.
    for (std::size_t i = 0; i < 16; ++i) file += "color" + std::to_string(i) + "\t#" + palette[i] + "\n";
    // The unusable line must not wipe out the color1 already read.
    file += "color1 #fff\n";  // three digits: ignored
    EXPECT_EQ(SchemeFormat::importColors(file), ocean());
    // One ANSI colour of sixteen is not a scheme, even with foreground and background present.
    EXPECT_EQ(SchemeFormat::importColors("color0 #000000\nforeground #ffffff\nbackground #000000\n"), std::nullopt);
}

TEST(SchemeFormat, WarpReader) {
    std::string file = "name: 'x'\naccent: '#f0f0f0'\nforeground: '#e6e6e6'\nbackground: \"#1e1e1e\"\n"
                       "details: darker\nred: '#ff0000'\n  selection: '#3a5a8c'\nterminal_colors:\n";
    const std::vector<std::string> names{"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
    // The offset maps a section's eight names onto the palette: red is palette[1] under normal and
    // palette[9], FC391F, under bright.
    for (const auto& [section, offset] : {std::pair{"normal", 0}, std::pair{"bright", 8}}) {
        file += std::string("  ") + section + ":\n";
        for (std::size_t i = 0; i < 8; ++i) file += "    " + names[i] + ": '#" + palette[i + offset] + "'\n";
    }
    EXPECT_EQ(SchemeFormat::importColors(file), ocean("F0F0F0", std::nullopt))
        << "the accent is the cursor; an indented selection and a colour before any section are ignored";
    // An explicit cursor beats the accent, and an unindented key is still read after the
    // terminal_colors block.
    EXPECT_EQ(SchemeFormat::importColors(file + "cursor: '#abcdef'\n"), ocean("ABCDEF", std::nullopt));
    // The black entry stands under neither normal nor bright, and the palette stays incomplete, so
    // nothing is imported.
    const std::string early = "terminal_colors:\nblack: '#000000'\nforeground: '#ffffff'\nbackground: '#000000'\n";
    EXPECT_EQ(SchemeFormat::importColors(early), std::nullopt);
}

// The map sorts keys as text, which puts "Ansi 10 Color" before "Ansi 2 Color". The reader
// therefore has to go by key and not by position. Bodies are inserted as given, so they must be
// valid property-list markup.
std::string itermWith(const std::map<std::string, std::string>& colors) {
    std::string out = "<plist><dict>";
    for (const auto& [key, body] : colors) out += "<key>" + key + "</key>" + body;
    return out + "</dict></plist>";
}

// Only red varies. Green is fixed at 0 and blue at 1, so each colour reads back as the red byte
// followed by 00FF. Green uses an integer element to show that both number types are accepted.
std::string component(const std::string& value) {
    return "<dict><key>Red Component</key><real>" + value + "</real><key>Green Component</key><integer>0</integer>"
           "<key>Blue Component</key><real>1</real></dict>";
}

TEST(SchemeFormat, ItermReader) {
    std::map<std::string, std::string> colors{{"Foreground Color", component("1")},
                                              {"Background Color", component("0")}};
    // Stops at index 14, so "Ansi 15 Color" is missing until the loop below supplies it.
    for (int i = 0; i < 15; ++i) colors["Ansi " + std::to_string(i) + " Color"] = component("0");
    EXPECT_EQ(SchemeFormat::importColors(itermWith(colors)), std::nullopt) << "15 ANSI colours";
    // A component is clamped to 0 to 1, multiplied by 255 and rounded to the nearest byte. 0.998
    // gives 254.49 and so FE, 0.00196 gives 0.4998 and so 00, and 0.002 gives 0.51 and so 01. The
    // value 0.5 gives 127.5, which rounds up to 80.
    const std::vector<std::pair<std::string, std::string>> components{
        {"0.5", "80"}, {"1.5", "FF"}, {"-0.2", "00"}, {"0.998", "FE"}, {"0.001", "00"}, {"0.00196", "00"}, {"0.002", "01"},
    };
    for (const auto& [value, byte] : components) {
        colors["Ansi 15 Color"] = component(value);
        const auto read = Colors::fromItermcolors(itermWith(colors));
        ASSERT_TRUE(read) << value;
        EXPECT_EQ(read->ansi[15], byte + "00FF") << value;
        EXPECT_EQ(read->foreground, "FF00FF");
        EXPECT_EQ(read->cursor, std::nullopt);
    }
    // Cursor and selection are optional, so a NaN or a value of the wrong type leaves just that
    // colour unset. The same NaN in an ANSI colour further down fails the whole import.
    colors["Cursor Color"] = component("nan");
    colors["Selection Color"] = "<string>blue</string>";
    const auto read = Colors::fromItermcolors(itermWith(colors));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cursor, std::nullopt) << "a NaN component is a missing colour";
    EXPECT_EQ(read->selection, std::nullopt);
    colors["Ansi 3 Color"] = component("nan");
    EXPECT_EQ(Colors::fromItermcolors(itermWith(colors)), std::nullopt);
    EXPECT_EQ(SchemeFormat::importColors("<plist><dict><key>Name</key><string>x</string></dict></plist>"), std::nullopt)
        << "a dictionary is taken as iTerm2 and then fails";
}

TEST(SchemeFormat, TheThreePropertyListFormsImportAlike) {
    // ocean() with its defaults also demands the cursor and the selection, so no form may lose the
    // optional colours.
    for (const char* file : {"Ocean.itermcolors", "Ocean-binary.itermcolors", "Ocean-openstep.itermcolors"})
        EXPECT_EQ(SchemeFormat::importColors(fixture(file)), ocean()) << file;
}

TEST(SchemeFormat, ExportsTextFormats) {
    Colors c = ocean(std::nullopt, std::nullopt);
    // A light background makes the Warp export say "lighter"; the dark one of ocean() gives
    // "darker" below. With cursor and selection unset, the exporters write the foreground and ANSI
    // 8 (818383) in their place.
    c.background = "FDF6E3";
    EXPECT_EQ(SchemeFormat(SchemeFormat::ghostty).exportColors(c, "Sea"),
              "# Sea\n" + [] {
                  std::string out;
                  for (int i = 0; i < 16; ++i) {
                      std::string lower = palette[static_cast<std::size_t>(i)];
                      // Exported digits are lower case while the stored ones are upper case.
                      for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
                      out += "palette = " + std::to_string(i) + "=#" + lower + "\n";
                  }
                  return out;
              }() + "background = #fdf6e3\nforeground = #e6e6e6\ncursor-color = #e6e6e6\nselection-background = #818383\n");
    const std::string kitty = SchemeFormat(SchemeFormat::kitty).exportColors(c, "Sea");
    EXPECT_TRUE(kitty.starts_with("# Sea\nforeground #e6e6e6\nbackground #fdf6e3\ncursor #e6e6e6\n"
                                  "selection_background #818383\ncolor0 #000000\ncolor1 #c23621\n"));
    EXPECT_TRUE(kitty.ends_with("color15 #e9ebeb\n"));
    // An apostrophe inside a single-quoted YAML string is written twice, hence 'it''s'. There is
    // no selection line in this format.
    EXPECT_EQ(SchemeFormat(SchemeFormat::warp).exportColors(c, "it's"),
              "name: 'it''s'\naccent: '#e6e6e6'\ncursor: '#e6e6e6'\nbackground: '#fdf6e3'\nforeground: '#e6e6e6'\n"
              "details: lighter\nterminal_colors:\n  normal:\n    black: '#000000'\n    red: '#c23621'\n"
              "    green: '#25bc24'\n    yellow: '#adad27'\n    blue: '#492ee1'\n    magenta: '#d338d3'\n"
              "    cyan: '#33bbc8'\n    white: '#cbcccd'\n  bright:\n    black: '#818383'\n    red: '#fc391f'\n"
              "    green: '#31e722'\n    yellow: '#eaec23'\n    blue: '#5833ff'\n    magenta: '#f935f8'\n"
              "    cyan: '#14f0f0'\n    white: '#e9ebeb'\n");
    EXPECT_NE(SchemeFormat(SchemeFormat::warp).exportColors(ocean(), "x").find("details: darker\n"), std::string::npos);
    Colors shortList = ocean();
    // Leaves indexes 0 to 2, so 3 to 15 have to be filled in, and color15 is the furthest of them.
    shortList.ansi.resize(3);
    EXPECT_NE(SchemeFormat(SchemeFormat::kitty).exportColors(shortList, "x").find("color15 #000000\n"), std::string::npos)
        << "a short list is written with black for the missing colours";
}

TEST(SchemeFormat, ExportsItermPropertyLists) {
    const std::string bytes = SchemeFormat(SchemeFormat::iTerm).exportColors(ocean(std::nullopt, std::nullopt), "Sea");
    const auto root = PropertyList::parse(bytes);
    ASSERT_TRUE(root && root->dictionary());
    // The file has more entries than the twenty colours that Colors holds; "Bold Color", checked
    // next, is one of the extras.
    EXPECT_EQ(root->dictionary()->size(), 22u);
    const auto& bold = *root->dictionary()->at("Bold Color").dictionary();
    EXPECT_EQ(bold.size(), 5u);
    EXPECT_EQ(bold.at("Color Space"), PropertyList::Value("sRGB"));
    EXPECT_EQ(bold.at("Alpha Component"), PropertyList::Value(1.0));
    // The bold colour repeats the foreground, whose red byte is E6: 230 / 255, about 0.902.
    EXPECT_EQ(bold.at("Red Component"), PropertyList::Value(0xE6 / 255.0));
    EXPECT_EQ(Colors::fromItermcolors(bytes), ocean("E6E6E6", "818383"))
        << "an absent cursor comes back as the foreground, an absent selection as ANSI 8";
    Colors bad = ocean();
    // An unreadable colour is exported as black and does not spoil the rest of the file.
    bad.foreground = "not a colour";
    EXPECT_EQ(Colors::fromItermcolors(SchemeFormat(SchemeFormat::iTerm).exportColors(bad, "x"))->foreground, "000000");
}

TEST(SchemeFormat, EveryLibrarySchemeSurvivesEveryFormat) {
    std::vector<SchemeLibrary::Entry> entries = SchemeLibrary::all();
    // Built-in schemes are not part of all(), so they are added to be covered as well.
    entries.insert(entries.end(), SchemeLibrary::builtIn().begin(), SchemeLibrary::builtIn().end());
    for (const SchemeLibrary::Entry& e : entries) {
        const Colors colors{e.ansi, e.foreground, e.background, e.cursor, e.selection};
        for (const SchemeFormat& f : SchemeFormat::allCases()) {
            const std::string bytes = f.exportColors(colors, e.name);
            // Import relies on detection, so checking it first tells a misrecognised file from one
            // that was read wrongly.
            EXPECT_EQ(SchemeFormat::detect(bytes), f) << e.name << " " << f.rawValue();
            Colors expected = colors;
            // Warp files carry no selection colour, so it cannot come back.
            if (f == SchemeFormat::warp) expected.selection.reset();
            EXPECT_EQ(SchemeFormat::importColors(bytes), expected) << e.name << " " << f.rawValue();
        }
    }
}

}  // namespace
}  // namespace schemeFormatTest
