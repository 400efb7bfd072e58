// Ghostty configuration lines: "palette = N=#rrggbb", "foreground = …", "background = …",
// "cursor-color = …", "selection-background = …".

#include "TermCore/Schemes/SchemeFiles.hpp"
#include "TermCore/Schemes/SchemeLines.hpp"

namespace SchemeFiles {

std::optional<TerminalText::Colors> readGhostty(std::string_view bytes) {
    SchemeLines::Collected found;
    for (const std::string& line : SchemeLines::lines(bytes)) {
        const auto entry = SchemeLines::cut(line, '=');
        // "palette = 3=#ff0000" is cut twice: first into "palette" and "3=#ff0000", then into slot
        // "3" and its colour.
        if (!entry || !entry->value) continue;
        const std::string_view key = SchemeLines::trimmed(entry->key);
        if (key == "palette") {
            const auto slot = SchemeLines::cut(*entry->value, '=');
            if (!slot || !slot->value) continue;
            const auto index = SchemeLines::integer(SchemeLines::trimmed(slot->key));
            const auto color = TerminalText::normalizedColor(*slot->value);
            // A slot outside 0 to 15 or a value that is no colour drops this line alone, and the
            // rest of the file still counts. A slot given twice keeps the later colour.
            if (index && *index >= 0 && *index <= 15 && color) found.palette[*index] = *color;
        } else if (const auto color = TerminalText::normalizedColor(*entry->value)) {
            // Every other key with a colour value is collected, known or not; the call at the end
            // picks out the four that matter.
            found.keys[std::string(key)] = *color;
        }
    }
    return found.colors("foreground", "background", "cursor-color", "selection-background");
}

std::string writeGhostty(const TerminalText::Colors& colors, std::string_view name) {
    using SchemeLines::hashed;
    std::string out = "# " + std::string(name) + "\n";
    // Writes slots 0 to 15 in the form `readGhostty` takes apart, such as "palette = 3=" followed
    // by the colour.
    for (std::size_t i = 0; i < 16; ++i) out += "palette = " + std::to_string(i) + "=" + hashed(colors.ansiColor(i)) + "\n";
    out += "background = " + hashed(colors.background) + "\n";
    out += "foreground = " + hashed(colors.foreground) + "\n";
    // A scheme without a cursor or selection colour still gets both lines, filled from the
    // foreground and from ANSI colour 8.
    out += "cursor-color = " + hashed(colors.cursorOrForeground()) + "\n";
    out += "selection-background = " + hashed(colors.selectionOrAnsi8()) + "\n";
    return out;
}

}  // namespace SchemeFiles
