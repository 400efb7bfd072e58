/*
 * Works out which cells a selection covers, reads their text and searches rows for a string. All
 * three go through rowText, which flattens a row into characters paired with their columns, so
 * that matches and word edges found by index can be turned back into cells. Wide characters and
 * combining marks make index and column differ, and the code converts between them with care at
 * the end of a match or word. Nothing is kept between calls; rows are read afresh from the
 * Terminal.
 */
#include "TermCore/Screen/Selection.hpp"

#include "TermCore/Screen/Utf8Out.hpp"

#include <algorithm>
#include <vector>

namespace Term {

namespace {

// A row as characters with the column each starts at; the cell after a wide character
// has none of its own, a cell never written reads as a space.
struct RowText {
    // The two always have the same length, and the columns never decrease; a combining mark
    // repeats the column of its character.
    std::u32string chars;
    std::vector<int> columns;
};

RowText rowText(const Terminal& terminal, long row) {
    RowText out;
    int column = 0;
    terminal.forEachCell(row, [&](const CellView& v) {
        // The column advances for skipped cells too: 'a', a wide character and 'b' get columns 0,
        // 1 and 3. Cells right of the terminal's width, left over from a wider size, are not
        // taken.
        int at = column++;
        if (at >= terminal.cols() || v.width == 0) return;
        out.chars += v.ch == 0 ? U' ' : v.ch;
        out.columns.push_back(at);
        for (char32_t m : v.marks) {
            out.chars += m;
            out.columns.push_back(at);
        }
    });
    return out;
}

bool wordChar(char32_t c) {
    if (c == U' ' || c == U'\t' || c == 0) return false;
    // Slash, dot, colon and hyphen are not listed, so a path or a web address is selected as one
    // word.
    static constexpr std::u32string_view breaks = U"\"'`()[]{}<>|;,";
    return breaks.find(c) == std::u32string_view::npos;
}

char32_t folded(char32_t c) {
    // Each character maps to exactly one character, which keeps indexes in step with the columns.
    // Only ASCII, Latin-1 and these Cyrillic letters are folded; others must match exactly.
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // Cyrillic capitals
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return c;
}

std::u32string decoded(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow: 0xC3 0xA9 needs 1 and gives (0x03 << 6) |
        // 0x29 = 0xE9. Text that ends early yields what was gathered so far.
        int need = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        char32_t c = need == 0 ? b : need == 1 ? (b & 0x1F) : need == 2 ? (b & 0x0F) : (b & 0x07);
        ++i;
        for (int k = 0; k < need && i < text.size(); ++k, ++i) c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        out += c;
    }
    return out;
}

// The first and the last column of the word around `column`, or the cell alone.
std::pair<int, int> wordAround(const Terminal& terminal, long row, int column) {
    RowText text = rowText(terminal, row);
    // The entry before the first one starting right of `column` covers it: with columns 0, 1, 3
    // and column 2, that is index 1, the wide character.
    auto it = std::upper_bound(text.columns.begin(), text.columns.end(), column);
    if (it == text.columns.begin()) return {column, column};
    auto i = static_cast<std::size_t>(it - text.columns.begin() - 1);
    if (!wordChar(text.chars[i])) return {column, column};
    std::size_t first = i;
    std::size_t last = i;
    while (first > 0 && wordChar(text.chars[first - 1])) --first;
    while (last + 1 < text.chars.size() && wordChar(text.chars[last + 1])) ++last;
    int lastColumn = text.columns[last];
    // a wide character's second cell belongs to it
    if (last + 1 < text.columns.size()) lastColumn = text.columns[last + 1] - 1;
    else lastColumn = std::max(lastColumn, column);
    return {text.columns[first], lastColumn};
}

}  // namespace

CellRange selectedCells(const Terminal& terminal, const Selection& selection) {
    // Points order by row, then column, so dragging upwards gives the same range as dragging
    // downwards.
    CellPoint a = std::min(selection.anchor, selection.head);
    CellPoint b = std::max(selection.anchor, selection.head);
    switch (selection.unit) {
    case Selection::Cells:
        return {a, b};
    case Selection::Words:
        // Only the outer ends are widened: the start to its word's first column, the end to its
        // word's last.
        return {{a.row, wordAround(terminal, a.row, a.column).first}, {b.row, wordAround(terminal, b.row, b.column).second}};
    case Selection::Lines:
        return {{a.row, 0}, {b.row, terminal.cols() - 1}};
    }
    return {a, b};
}

std::string rangeText(const Terminal& terminal, const CellRange& range) {
    std::string out;
    long first = std::max(range.first.row, terminal.firstRow());
    for (long row = first; row <= range.last.row; ++row) {
        if (row > first) out += '\n';
        RowText text = rowText(terminal, row);
        // If the range's first row has been dropped, no row equals it and the oldest row still
        // held is read from column 0.
        int from = row == range.first.row ? range.first.column : 0;
        int to = row == range.last.row ? range.last.column : terminal.cols() - 1;
        std::string line;
        for (std::size_t i = 0; i < text.chars.size(); ++i)
            if (text.columns[i] >= from && text.columns[i] <= to) appendUtf8(line, text.chars[i]);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
    }
    return out;
}

std::optional<CellRange> findText(const Terminal& terminal, std::string_view needle, CellPoint from, bool backwards,
                                  bool ignoreCase) {
    std::u32string wanted = decoded(needle);
    if (wanted.empty()) return std::nullopt;
    if (ignoreCase) std::transform(wanted.begin(), wanted.end(), wanted.begin(), folded);
    long firstRow = terminal.firstRow();
    long lastRow = terminal.topRow() + terminal.rows() - 1;
    auto matchIn = [&](long row) -> std::optional<CellRange> {
        RowText text = rowText(terminal, row);
        if (ignoreCase) std::transform(text.chars.begin(), text.chars.end(), text.chars.begin(), folded);
        auto cellRange = [&](std::size_t at) {
            std::size_t end = at + wanted.size();
            // The match ends just before the next character starts, which takes in the second cell
            // of a wide character: a next column of 6 gives 5.
            int last = end < text.columns.size() ? text.columns[end] - 1 : terminal.cols() - 1;
            // a match ending at the row's last character ends with that character's cells
            if (end >= text.columns.size()) {
                last = text.columns[end - 1];
                terminal.forEachCell(row, [&, column = 0](const CellView& v) mutable {
                    if (column == last && v.width == 2) last = column + 1;
                    ++column;
                });
            }
            return CellRange{{row, text.columns[at]}, {row, last}};
        };
        if (!backwards) {
            // Moving on by one character rather than the match's length also finds overlapping
            // places, such as the second "aa" in "aaa".
            for (std::size_t at = text.chars.find(wanted); at != std::u32string::npos; at = text.chars.find(wanted, at + 1))
                if (row > from.row || text.columns[at] >= from.column) return cellRange(at);
        } else {
            // Index 0 must end the search, because at - 1 would wrap to the largest value and
            // start again from the row's end.
            for (std::size_t at = text.chars.rfind(wanted); at != std::u32string::npos;
                 at = at == 0 ? std::u32string::npos : text.chars.rfind(wanted, at - 1))
                if (row < from.row || text.columns[at] < from.column) return cellRange(at);
        }
        return std::nullopt;
    };
    if (!backwards) {
        // If the start row is already dropped, the search begins at the oldest row and takes a
        // match at any column there.
        for (long row = std::max(from.row, firstRow); row <= lastRow; ++row)
            if (auto m = matchIn(row)) return m;
    } else {
        for (long row = std::min(from.row, lastRow); row >= firstRow; --row)
            if (auto m = matchIn(row)) return m;
    }
    return std::nullopt;
}

}  // namespace Term
