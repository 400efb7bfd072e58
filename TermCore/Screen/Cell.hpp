#pragma once
// One cell of the screen and one row of cells.

#include "TermCore/Screen/CellAttr.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Term {

// A cell holds one character. `ch` is 0 for a cell never written (or erased); a
// character carrying combining marks is kept in its line's cluster list and `ch` then
// refers to it (clusterBase + index). `width` is 2 for a double-width character, 0 for
// the cell that follows one, else 1.
struct Cell {
    char32_t ch = 0;
    CellAttr attr;
    std::uint8_t width = 1;
};

inline constexpr char32_t clusterBase = 0x110000;

// What a reader of a row sees of one cell.
struct CellView {
    char32_t ch;                 // the base character, 0 for never written
    std::u32string_view marks;   // combining marks that follow it
    std::uint8_t width;
    CellAttr attr;
};

// A screen row. Combining marks are rare, so they live beside the cells.
struct Line {
    std::vector<Cell> cells;
    std::vector<std::u32string> clusters;  // base character followed by its marks

    CellView view(std::size_t i) const {
        const Cell& c = cells[i];
        if (c.ch >= clusterBase) {
            const std::u32string& cl = clusters[c.ch - clusterBase];
            return {cl[0], std::u32string_view(cl).substr(1), c.width, c.attr};
        }
        return {c.ch, {}, c.width, c.attr};
    }
};

// A blank cell: nothing or a space, on the default background, not inverse. Foreground
// and other flags do not matter.
inline bool isBlank(char32_t ch, const CellAttr& attr) {
    return (ch == 0 || ch == U' ') && attr.bg.kind == Colour::Default && !attr.has(Inverse);
}

}  // namespace Term
