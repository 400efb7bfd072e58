// kitty configuration files: "colorN #rrggbb", "foreground", "background", "cursor",
// "selection_background", one setting a line, "#" starting a comment.

#include "TermCore/Schemes/SchemeFiles.hpp"
#include "TermCore/Schemes/SchemeLines.hpp"

namespace SchemeFiles {

std::optional<TerminalText::Colors> readKitty(std::string_view bytes) {
    SchemeLines::Collected found;
    for (const std::string& line : SchemeLines::lines(bytes)) {
        const std::vector<std::string_view> words = SchemeLines::words(line);
        // A setting needs a key and a value; words after the second are ignored.
        if (words.size() < 2 || words[0].starts_with('#')) continue;
        // Settings whose value is not a colour, such as a font size, are meant to fall out here,
        // before the key is looked at.
        const auto color = TerminalText::normalizedColor(words[1]);
        if (!color) continue;
        const std::string_view key = words[0];
        // The length test makes sure something follows "color": "color12" gives 12, while a bare
        // "color" gives no index.
        const auto index = key.starts_with("color") && key.size() > 5 ? SchemeLines::integer(key.substr(5)) : std::nullopt;
        if (index && *index >= 0 && *index <= 15) {
            found.palette[*index] = *color;
        } else {
            // Also takes keys like "color16", whose index is beyond the sixteen slots; the call at
            // the end does not ask for them.
            found.keys[std::string(key)] = *color;
        }
    }
    return found.colors("foreground", "background", "cursor", "selection_background");
}

std::string writeKitty(const TerminalText::Colors& colors, std::string_view name) {
    using SchemeLines::hashed;
    std::string out = "# " + std::string(name) + "\n";
    out += "foreground " + hashed(colors.foreground) + "\n";
    out += "background " + hashed(colors.background) + "\n";
    // Cursor and selection are written even when the scheme has none of its own, using the
    // foreground and ANSI colour 8, so reading the text back gives them as set colours.
    out += "cursor " + hashed(colors.cursorOrForeground()) + "\n";
    out += "selection_background " + hashed(colors.selectionOrAnsi8()) + "\n";
    // The index is joined to the key without a space, as "color0" to "color15", which is the form
    // `readKitty` splits again.
    for (std::size_t i = 0; i < 16; ++i) out += "color" + std::to_string(i) + " " + hashed(colors.ansiColor(i)) + "\n";
    return out;
}

}  // namespace SchemeFiles
