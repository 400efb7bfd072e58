#pragma once
// One cell of the screen and one row of cells.

#include "TermCore/Screen/CellAttr.hpp"

#include <cstdint>
#include <cstring>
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
static_assert(sizeof(Cell) == 16);

// What is left of a double-width character that lost its other half: a plain space.
inline constexpr Cell lostHalf{U' ', CellAttr{}, 1};

// Sets `n` cells to `value`, moving the value as two words held in registers (GCC rebuilds
// a copied cell on the stack on every step otherwise, and stalls reading it back).
inline void fillCells(Cell* first, std::size_t n, const Cell& value) {
    std::uint64_t words[2];
    std::memcpy(words, &value, sizeof words);
    const std::uint64_t low = words[0];
    const std::uint64_t high = words[1];
    auto* out = reinterpret_cast<unsigned char*>(first);
    for (std::size_t i = 0; i < n; ++i, out += sizeof(Cell)) {
        std::memcpy(out, &low, 8);
        std::memcpy(out + 8, &high, 8);
    }
}

// A row of `n` cells, all `value`.
inline void assignCells(std::vector<Cell>& cells, std::size_t n, const Cell& value) {
    cells.resize(n);
    fillCells(cells.data(), n, value);
}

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
