/*
 * Flattens rows into one string and answers offset questions about it. screen fills the text, the
 * row starts and the cursor together, and the Screen methods only read them, so a change to one of
 * the three must be carried into the others. Row lengths are not kept: rangeForLine derives them
 * from the next row's start.
 */
#include "TermCore/Text/ScreenText.hpp"

#include "VantorCore/Text/Utf16.hpp"

#include <algorithm>

namespace TerminalText {

namespace {

std::int64_t units(std::string_view text) { return static_cast<std::int64_t>(Utf16::length(text)); }

}  // namespace

Screen screen(const std::vector<std::string>& lines, std::int64_t cursorRow, std::string_view cursorPrefix) {
    Screen s;
    std::vector<std::int64_t> lengths;
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view row = lines[i];
        const std::size_t end = row.find_last_not_of(' ');
        row = end == std::string_view::npos ? std::string_view() : row.substr(0, end + 1);
        if (i > 0) s.text += '\n';
        s.text += row;
        s.lineStarts.push_back(offset);
        lengths.push_back(units(row));
        // The extra unit is the line feed: rows "ab " and "c" get the starts 0 and 3.
        offset += lengths.back() + 1;
    }
    if (s.lineStarts.empty()) s.lineStarts.push_back(0);
    if (cursorRow < 0 || cursorRow >= static_cast<std::int64_t>(lines.size())) {
        s.cursor = s.length();
    } else {
        const auto row = static_cast<std::size_t>(cursorRow);
        // The prefix may count blanks the row has lost: 5 units in a row trimmed to 2 put the
        // cursor 2 after the row's start.
        s.cursor = s.lineStarts[row] + std::min(lengths[row], units(cursorPrefix));
    }
    return s;
}

std::int64_t Screen::length() const { return units(text); }

std::int64_t Screen::cursorLine() const { return lineFor(cursor); }

std::int64_t Screen::lineFor(std::int64_t offset) const {
    // Searching from the end finds the last start not beyond the offset, so an offset on a line
    // feed belongs to the row before it.
    for (std::size_t i = lineStarts.size(); i-- > 0;) {
        if (lineStarts[i] <= offset) return static_cast<std::int64_t>(i);
    }
    return 0;
}

TextRange Screen::rangeForLine(std::int64_t line) const {
    if (line < 0 || line >= static_cast<std::int64_t>(lineStarts.size())) return {notFound, 0};
    const auto row = static_cast<std::size_t>(line);
    const std::int64_t end = row + 1 < lineStarts.size() ? lineStarts[row + 1] - 1 : length();
    return {lineStarts[row], end - lineStarts[row]};
}

std::optional<std::string> Screen::stringFor(TextRange range) const {
    const std::int64_t total = length();
    // Subtracting from the total, once the location is known to lie within it, avoids the overflow
    // that adding location and length could cause.
    if (range.location == notFound || range.location < 0 || range.length < 0 || range.location > total ||
        range.length > total - range.location)
        return std::nullopt;
    return Utf16::slice(text, static_cast<std::size_t>(range.location), static_cast<std::size_t>(range.length));
}

}  // namespace TerminalText
