#pragma once
// A row kept in the scrollback, stored compactly: its characters as UTF-8 up to its last
// non-blank cell, and its attributes as runs (none for a plain row).

#include "TermCore/Screen/Cell.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Term {

struct AttrRun {
    std::uint16_t column;  // the run starts here and lasts until the next run
    CellAttr attr;
};

// `text` holds one entry per cell: the character as UTF-8, byte 0x00 for a cell never
// written, byte 0x01 for the cell that follows a double-width character, byte 0x03 for
// U+FFFD (common in binary output, three bytes as UTF-8); each combining mark follows its
// character as byte 0x02 and the mark as UTF-8. Controls never reach a cell, so these
// bytes are free.
struct StoredLine {
    std::string text;
    std::vector<AttrRun> runs;

    static StoredLine from(const Line& line);
    // Stores `line` in place of what was held, in the storage already made when it is
    // not much larger than the row needs.
    void assign(const Line& line);

    // Calls `visit(const CellView&)` for each stored cell, left to right.
    template <class Visit>
    void forEachCell(Visit&& visit) const;
    std::size_t cellCount() const;
};

namespace storedLine {
char32_t decodeAt(const std::string& text, std::size_t& i);
}

template <class Visit>
void StoredLine::forEachCell(Visit&& visit) const {
    std::size_t i = 0;
    std::size_t run = 0;
    std::uint16_t column = 0;
    CellAttr attr;
    std::u32string marks;
    while (i < text.size()) {
        while (run < runs.size() && runs[run].column <= column) attr = runs[run++].attr;
        unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t ch = 0;
        std::uint8_t width = 1;
        if (b == 0x00) {
            ++i;
        } else if (b == 0x01) {
            ++i;
            width = 0;
        } else if (b == 0x03) {
            ++i;
            ch = 0xFFFD;
        } else {
            ch = storedLine::decodeAt(text, i);
        }
        marks.clear();
        while (i < text.size() && text[i] == '\x02') {
            ++i;
            marks.push_back(storedLine::decodeAt(text, i));
        }
        if (width == 1 && i < text.size() && text[i] == '\x01') width = 2;
        visit(CellView{ch, marks, width, attr});
        ++column;
    }
}

}  // namespace Term
