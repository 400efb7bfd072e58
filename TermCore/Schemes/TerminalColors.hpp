#pragma once
// A terminal colour set as scheme files of other terminal programs carry it. Colours are
// six upper-case hexadecimal digits without "#" (SchemeLibrary's colour form).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TerminalText {

struct Colors {
    std::vector<std::string> ansi;  // 16: black … white, then their bright versions
    std::string foreground;
    std::string background;
    std::optional<std::string> cursor;     // absent: the foreground serves
    std::optional<std::string> selection;  // absent: ANSI colour 8 serves where one is needed

    bool operator==(const Colors&) const = default;

    // An iTerm2 colour preset (.itermcolors, a property list in any of its forms); absent
    // unless its 16 ANSI colours, foreground and background are all there.
    static std::optional<Colors> fromItermcolors(std::string_view bytes);

    // The colours writers put where the set has none.
    std::string cursorOrForeground() const { return cursor.value_or(foreground); }
    std::string selectionOrAnsi8() const;
    // ANSI colour `index`, black (000000) where the list is short.
    std::string ansiColor(std::size_t index) const;
};

// A colour value of a scheme file in the colour form: spaces and tabs trimmed, one pair
// of quotes (the first character a quote: the first and the last character go) and one
// leading "#" removed, then exactly six hexadecimal digits, upper-cased. Absent for
// anything else ("#fff", "##1e1e1e", "1e1e1e;").
std::optional<std::string> normalizedColor(std::string_view value);

}  // namespace TerminalText
