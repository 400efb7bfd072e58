// Warp themes, read line by line (not as general YAML): top-level "foreground",
// "background", "cursor", "accent", "selection", and the eight colour names under
// "terminal_colors:" in a "normal:" and a "bright:" section.

#include "TermCore/Schemes/SchemeFiles.hpp"
#include "TermCore/Schemes/SchemeLines.hpp"
#include "TermCore/Schemes/SchemeLibrary.hpp"

#include <array>

namespace SchemeFiles {

namespace {

// In ANSI order: a name's position is its colour index, for reading and for writing alike.
constexpr std::array<std::string_view, 8> colorNames{"black", "red", "green", "yellow",
                                                     "blue",  "magenta", "cyan", "white"};

std::optional<long long> colorIndex(std::string_view name) {
    for (std::size_t i = 0; i < colorNames.size(); ++i)
        if (colorNames[i] == name) return static_cast<long long>(i);
    return std::nullopt;
}

}  // namespace

// Walks the lines once, remembering the last section heading seen. Indentation is not used to find
// the end of a section; it only tells whether a key that is not a section's colour is top-level.
std::optional<TerminalText::Colors> readWarp(std::string_view bytes) {
    enum class Section { none, normal, bright } section = Section::none;
    SchemeLines::Collected found;
    for (const std::string& line : SchemeLines::lines(bytes)) {
        const auto entry = SchemeLines::cut(line, ':');
        if (!entry) continue;
        const std::string_view key = SchemeLines::trimmed(entry->key);
        const std::string_view value = entry->value ? SchemeLines::trimmed(*entry->value) : std::string_view();
        // A key without a value can only open a section. "terminal_colors:" also lands here and
        // changes nothing.
        if (value.empty()) {
            if (key == "normal") section = Section::normal;
            if (key == "bright") section = Section::bright;
            continue;
        }
        const auto color = TerminalText::normalizedColor(value);
        // Skips values that are not colours, such as "details: darker".
        if (!color) continue;
        const auto index = colorIndex(key);
        if (index && section != Section::none) {
            // Bright colours follow the eight normal ones: "red" is 1 under "normal:" and 1 + 8 =
            // 9 under "bright:".
            found.palette[*index + (section == Section::bright ? 8 : 0)] = *color;
        } else if (SchemeLines::blankLength(line) == 0) {
            found.keys[std::string(key)] = *color;
        }
    }
    // Done after all lines are read, so a cursor wins over an accent wherever either stands.
    if (!found.key("cursor")) {
        if (const auto accent = found.key("accent")) found.keys["cursor"] = *accent;
    }
    return found.colors("foreground", "background", "cursor", "selection");
}

std::string writeWarp(const TerminalText::Colors& colors, std::string_view name) {
    // The quotes are needed because YAML takes an unquoted "#" after a space as the start of a
    // comment.
    const auto quoted = [](std::string_view color) { return "'" + SchemeLines::hashed(color) + "'"; };
    std::string escapedName;
    // Inside a single-quoted YAML string a quote is written twice: "It's" becomes 'It''s'.
    for (char c : name) escapedName += c == '\'' ? std::string("''") : std::string(1, c);
    const std::string cursor = colors.cursorOrForeground();
    std::string out = "name: '" + escapedName + "'\n";
    out += "accent: " + quoted(cursor) + "\n";
    out += "cursor: " + quoted(cursor) + "\n";
    out += "background: " + quoted(colors.background) + "\n";
    out += "foreground: " + quoted(colors.foreground) + "\n";
    out += std::string("details: ") + (SchemeLibrary::isDark(colors.background) ? "darker" : "lighter") + "\n";
    out += "terminal_colors:\n";
    // The offset picks the half of the palette: "red" is ANSI colour 1 in the first round and 9 in
    // the second.
    for (const auto& [title, offset] : {std::pair{"normal", 0}, std::pair{"bright", 8}}) {
        out += std::string("  ") + title + ":\n";
        for (std::size_t i = 0; i < 8; ++i)
            out += "    " + std::string(colorNames[i]) + ": " + quoted(colors.ansiColor(i + offset)) + "\n";
    }
    return out;
}

}  // namespace SchemeFiles
