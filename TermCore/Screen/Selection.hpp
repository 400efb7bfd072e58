#pragma once
// Selecting and finding text on a terminal: places are row numbers (which survive rows
// dropped from the scrollback) and columns; a selection runs in reading order from one
// cell to another, widened to whole words or lines.

#include "TermCore/Screen/Terminal.hpp"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Term {

struct CellPoint {
    long row = 0;
    int column = 0;
    auto operator<=>(const CellPoint&) const = default;
};

// The cells from `first` to `last`, both included, in reading order.
struct CellRange {
    CellPoint first;
    CellPoint last;
    bool contains(CellPoint p) const { return first <= p && p <= last; }
    bool operator==(const CellRange&) const = default;
};

struct Selection {
    enum Unit : std::uint8_t { Cells, Words, Lines };
    CellPoint anchor;  // where the owner pressed
    CellPoint head;    // where the pointer is now
    Unit unit = Cells;
};

// The cells the selection covers on `terminal`.
CellRange selectedCells(const Terminal& terminal, const Selection& selection);

// The text of the cells, each row's trailing blanks removed, rows joined by "\n"; rows no
// longer held give nothing.
std::string rangeText(const Terminal& terminal, const CellRange& range);

// The next place `needle` (UTF-8, not empty) is shown on one row, searching from `from`
// on (the place itself included) towards the bottom, or from just before it towards the
// oldest row; letters of either case match when `ignoreCase`. The range covers the
// match's cells.
std::optional<CellRange> findText(const Terminal& terminal, std::string_view needle, CellPoint from, bool backwards,
                                  bool ignoreCase);

}  // namespace Term
