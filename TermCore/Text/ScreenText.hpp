#pragma once
// A flat text of the visible terminal rows for screen readers, with the offset of every
// row and of the cursor. Offsets and lengths count UTF-16 code units, as accessibility
// interfaces do; the text itself is UTF-8.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TerminalText {

// The location that names no place in a text.
inline constexpr std::int64_t notFound = std::numeric_limits<std::int64_t>::max();

struct TextRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    bool operator==(const TextRange&) const = default;
};

struct Screen {
    std::string text;                     // rows without trailing spaces, one line feed between rows
    std::vector<std::int64_t> lineStarts; // offset of each row's first character; [0] without rows
    std::int64_t cursor = 0;

    bool operator==(const Screen&) const = default;

    std::int64_t length() const;
    // The row holding the cursor.
    std::int64_t cursorLine() const;
    // The row holding the offset: 0 below the text, the last row beyond it.
    std::int64_t lineFor(std::int64_t offset) const;
    // The row's characters without its line feed; location `notFound` for a bad row.
    TextRange rangeForLine(std::int64_t line) const;
    // The characters of the range; nothing unless it lies wholly inside the text. A
    // character cut in half by the range is given as U+FFFD.
    std::optional<std::string> stringFor(TextRange range) const;
};

// The screen of `lines`: each row loses its trailing spaces (U+0020 only); the cursor
// stands in `cursorRow` after as many characters as `cursorPrefix` holds, at most the
// row's end; a row that is not one of the lines puts it at the end of the text.
Screen screen(const std::vector<std::string>& lines, std::int64_t cursorRow, std::string_view cursorPrefix);

}  // namespace TerminalText
