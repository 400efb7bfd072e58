/*
 * Keeps the grid behind a terminal and changes it for printed characters, cursor moves, scrolling,
 * erasing and resizing. print settles the character and its width, putChar stores it and moves the
 * cursor, and lineFeed scrolls at the bottom margin, from where scrollUp passes rows to
 * pushHistory. screen_ is a ring whose top row sits at screenStart_, so code that walks it by
 * iterator calls straighten first. A character with combining marks lives in its row's clusters,
 * and its cell holds only an index above clusterBase. Double-width characters take two cells,
 * which edits must keep paired or blank.
 */
#include "TermCore/Screen/Terminal.hpp"

#include "TermCore/Screen/CharWidth.hpp"
#include "TermCore/Screen/Utf8Out.hpp"

#include <algorithm>

namespace Term {

namespace {

// A minimum of 1 keeps cols_ - 1 and rows_ - 1 valid, and the maximum fits the 16-bit column of an
// AttrRun.
int clampSize(int n) { return std::clamp(n, 1, 4096); }

}  // namespace

Terminal::Terminal(int cols, int rows, int scrollbackLimit)
    : cols_(clampSize(cols)), rows_(clampSize(rows)),
      scrollbackLimit_(static_cast<std::size_t>(std::max(0, scrollbackLimit))) {
    screen_.assign(static_cast<std::size_t>(rows_), blankLine());
    bottom_ = rows_ - 1;
    resetTabStops();
}

void Terminal::resetTabStops() {
    tabStops_.assign(static_cast<std::size_t>(cols_), false);
    // Stops are at columns 8, 16, 24 and so on; column 0 has none.
    for (int i = 8; i < cols_; i += 8) tabStops_[static_cast<std::size_t>(i)] = true;
}

Cell Terminal::blankCell() const {
    Cell c;
    // Erased cells take the current background colour but no other attribute.
    c.attr.bg = attr_.bg;
    return c;
}

Line Terminal::blankLine() const {
    Line l;
    assignCells(l.cells, static_cast<std::size_t>(cols_), blankCell());
    return l;
}

void Terminal::pushHistory(const Line& l) {
    if (scrollbackLimit_ == 0) {
        // The row counts as dropped although it was never stored, so that row numbers keep moving
        // on.
        ++dropped_;
        return;
    }
    if (history_.size() < scrollbackLimit_) {
        history_.push_back(StoredLine::from(l));
        return;
    }
    // The oldest row's storage takes the new row.
    StoredLine reused = std::move(history_.front());
    // The storage has to be moved out before this removes the front element.
    dropOldestRow();
    reused.assign(l);
    history_.push_back(std::move(reused));
}

void Terminal::dropOldestRow() {
    history_.pop_front();
    ++dropped_;
}

void Terminal::setScrollbackLimit(int rows) {
    scrollbackLimit_ = static_cast<std::size_t>(std::max(0, rows));
    while (history_.size() > scrollbackLimit_) dropOldestRow();
    history_.shrink_to_fit();
}

void Terminal::reset() {
    // This goes back to the primary screen but leaves history, links, title and the parser's
    // state, which are cleared below.
    fullReset();
    // Cleared rows are counted as dropped, so their numbers are not given out again.
    dropped_ += static_cast<long>(history_.size());
    history_.clear();
    history_.shrink_to_fit();
    links_.clear();
    linkBytes_ = 0;
    title_.clear();
    state_ = State::Ground;
    string_.clear();
    utf8Need_ = 0;
}

const std::string& Terminal::linkAddress(int id) const {
    static const std::string none;
    // Ids start at 1, so id 1 is element 0; anything outside the list gives the shared empty
    // string, whose reference stays valid.
    if (id <= 0 || static_cast<std::size_t>(id) > links_.size()) return none;
    return links_[static_cast<std::size_t>(id - 1)];
}

void Terminal::straighten() {
    if (screenStart_ == 0) return;
    std::rotate(screen_.begin(), screen_.begin() + static_cast<std::ptrdiff_t>(screenStart_), screen_.end());
    screenStart_ = 0;
}

// A double-width character and the cell after it belong together: whichever half lost
// its partner becomes a plain blank.
void Terminal::repairWide(Line& l, int col) {
    // Callers pass neighbours such as from - 1 unchecked, so a column outside the row is ignored.
    if (col < 0 || col >= static_cast<int>(l.cells.size())) return;
    auto i = static_cast<std::size_t>(col);
    Cell& c = l.cells[i];
    bool orphanRight = c.width == 0 && (i == 0 || l.cells[i - 1].width != 2);
    bool orphanLeft = c.width == 2 && (i + 1 >= l.cells.size() || l.cells[i + 1].width != 0);
    if (orphanRight || orphanLeft) c = lostHalf;
}

void Terminal::compactClusters(Line& l) {
    // Only clusters that a cell still points to are kept, renumbered in cell order: if the cells
    // use 4 and then 1, these become 0 and 1. Each text is moved out, so no two cells may share a
    // cluster.
    std::vector<std::u32string> kept;
    for (Cell& c : l.cells) {
        if (c.ch < clusterBase) continue;
        kept.push_back(std::move(l.clusters[c.ch - clusterBase]));
        c.ch = clusterBase + static_cast<char32_t>(kept.size() - 1);
    }
    l.clusters = std::move(kept);
}

void Terminal::print(char32_t c) {
    bool graphics = shifted_ ? g1Graphics_ : g0Graphics_;
    // The table starts at 0x5F, so 'q' (0x71) takes entry 18, which is 0x2500.
    if (graphics && c >= 0x5F && c <= 0x7E) {
        static constexpr char32_t dec[] = {
            0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B, 0x2518,
            0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534,
            0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7};
        c = dec[c - 0x5F];
    }
    int w = c < 0x300 ? 1 : charWidth(c);
    // A character without width joins the one before it and leaves lastChar_ alone.
    if (w == 0) {
        addMark(c);
        return;
    }
    lastChar_ = c;
    putChar(c, w);
}

void Terminal::putChar(char32_t c, int w) {
    // The wrap put off by the last column happens now, so a row filled exactly to the edge causes
    // no line feed until more text comes.
    if (wrapPending_) {
        wrapPending_ = false;
        x_ = 0;
        lineFeed();
    }
    // A wide character doesn't fit in the last column: it moves to the next row, or is dropped
    // when autowrap is off or the terminal has a single column.
    if (w == 2 && x_ >= cols_ - 1) {
        if (!modes_.autowrap || cols_ < 2) return;
        x_ = 0;
        lineFeed();
    }
    Line& l = line(y_);
    if (l.cells.size() < static_cast<std::size_t>(cols_)) l.cells.resize(static_cast<std::size_t>(cols_), Cell{});
    auto at = static_cast<std::size_t>(x_);
    if (modes_.insert) {
        auto end = l.cells.begin() + cols_;
        // Cells pushed past the right edge are lost; if that cuts a wide character, its remaining
        // half in the last column is blanked.
        std::move_backward(l.cells.begin() + x_, end - w, end);
        repairWide(l, cols_ - 1);
    } else {
        // Overwriting half of a wide character blanks the other half: with one at columns 4 and 5,
        // printing at 5 blanks 4, and printing at 4 blanks 5.
        if (l.cells[at].width == 0 && at > 0) l.cells[at - 1] = lostHalf;
        std::size_t lastCovered = at + static_cast<std::size_t>(w) - 1;
        if (l.cells[lastCovered].width == 2 && lastCovered + 1 < l.cells.size())
            l.cells[lastCovered + 1] = lostHalf;
    }
    l.cells[at] = Cell{c, attr_, static_cast<std::uint8_t>(w)};
    if (w == 2) l.cells[at + 1] = Cell{0, attr_, 0};
    if (modes_.insert) {
        // The shift may have split a wide character at the cursor, leaving halves on both sides.
        // This must wait until the new cells are in place, as repairWide judges by the neighbours.
        repairWide(l, x_ - 1);
        repairWide(l, x_ + w);
    }
    x_ += w;
    // The cursor stays on the last column, and the flag records that the next character belongs on
    // a new row.
    if (x_ >= cols_) {
        x_ = cols_ - 1;
        wrapPending_ = modes_.autowrap;
    }
}

void Terminal::addMark(char32_t mark) {
    // While a wrap is pending the cursor still stands on the last character printed; otherwise
    // that character is one column to the left.
    int col = wrapPending_ ? x_ : x_ - 1;
    if (col < 0) return;
    Line& l = line(y_);
    if (col >= static_cast<int>(l.cells.size())) return;
    // On the second half of a wide character, the mark goes to the first half, which holds the
    // character.
    if (l.cells[static_cast<std::size_t>(col)].width == 0 && col > 0) --col;
    Cell& cell = l.cells[static_cast<std::size_t>(col)];
    if (cell.ch == 0 || cell.width == 0) return;
    if (cell.ch >= clusterBase) {
        std::u32string& cl = l.clusters[cell.ch - clusterBase];
        // The first element is the character itself, so this size test admits maxMarksPerCell
        // marks.
        if (cl.size() <= maxMarksPerCell) cl.push_back(mark);
        return;
    }
    // Overwritten cells leave unused clusters behind; compacting once there are as many as cells
    // keeps the list bounded. Cells are changed in place, so `cell` stays valid.
    if (l.clusters.size() >= l.cells.size()) compactClusters(l);
    l.clusters.push_back(std::u32string{cell.ch, mark});
    cell.ch = clusterBase + static_cast<char32_t>(l.clusters.size() - 1);
}

void Terminal::lineFeed() {
    // Below the bottom margin the cursor just moves down, and on the last row it stays put without
    // scrolling.
    if (y_ == bottom_) scrollUp(1);
    else if (y_ < rows_ - 1) ++y_;
}

void Terminal::reverseIndex() {
    if (y_ == top_) scrollDown(1);
    else if (y_ > 0) --y_;
}

void Terminal::scrollUp(int n) {
    n = std::min(n, bottom_ - top_ + 1);
    bool whole = top_ == 0 && bottom_ == rows_ - 1;
    if (!whole) straighten();
    // Rows enter the history only from the primary screen and only when the margins span it all.
    bool keep = !alternate_ && whole;
    for (int i = 0; i < n; ++i) {
        Line& l = line(top_ + i);
        if (keep) pushHistory(l);
        assignCells(l.cells, static_cast<std::size_t>(cols_), blankCell());
        l.clusters.clear();
    }
    if (whole) {
        // Moving the ring's start avoids moving rows: with 24 rows and n = 1 it goes from 0 to 1,
        // and the old top row, already blanked, becomes the bottom one.
        screenStart_ = (screenStart_ + static_cast<std::size_t>(n)) % screen_.size();
        return;
    }
    auto first = screen_.begin() + top_;
    std::rotate(first, first + n, screen_.begin() + bottom_ + 1);
}

void Terminal::scrollDown(int n) {
    straighten();
    n = std::min(n, bottom_ - top_ + 1);
    auto first = screen_.begin() + top_;
    auto last = screen_.begin() + bottom_ + 1;
    // The bottom n rows of the region come round to its top and are blanked there; none of them
    // goes to the history.
    std::rotate(first, last - n, last);
    for (int i = 0; i < n; ++i) {
        assignCells(first[i].cells, static_cast<std::size_t>(cols_), blankCell());
        first[i].clusters.clear();
    }
}

void Terminal::moveTo(int x, int y) {
    wrapPending_ = false;
    x_ = std::clamp(x, 0, cols_ - 1);
    moveToRow(y);
}

void Terminal::moveToRow(int y) {
    wrapPending_ = false;
    // In origin mode rows count from the top margin: with top_ 5, y 2 is row 7, held within the
    // margins.
    if (modes_.origin) y_ = std::clamp(y + top_, top_, bottom_);
    else y_ = std::clamp(y, 0, rows_ - 1);
}

void Terminal::eraseCells(int row, int from, int to) {
    Line& l = line(row);
    from = std::max(from, 0);
    to = std::min(to, static_cast<int>(l.cells.size()));
    if (from >= to) return;
    // Covers `from` up to but not including `to`; the cells on either side may have lost their
    // partner and are checked afterwards.
    fillCells(l.cells.data() + from, static_cast<std::size_t>(to - from), blankCell());
    repairWide(l, from - 1);
    repairWide(l, to);
}

void Terminal::eraseRows(int from, int to) {
    for (int r = std::max(from, 0); r < std::min(to, rows_); ++r) {
        Line& l = line(r);
        assignCells(l.cells, static_cast<std::size_t>(cols_), blankCell());
        l.clusters.clear();
    }
}

void Terminal::insertCells(int n) {
    wrapPending_ = false;
    Line& l = line(y_);
    n = std::min(n, cols_ - x_);
    auto begin = l.cells.begin() + x_;
    auto end = l.cells.begin() + cols_;
    // With 80 columns, the cursor at 10 and n = 3, cells 10 to 76 move to 13 to 79 and the last
    // three are lost. The move runs backwards because source and target overlap.
    std::move_backward(begin, end - n, end);
    std::fill(begin, begin + n, blankCell());
    repairWide(l, x_ + n);
    repairWide(l, cols_ - 1);
}

void Terminal::deleteCells(int n) {
    wrapPending_ = false;
    Line& l = line(y_);
    n = std::min(n, cols_ - x_);
    auto begin = l.cells.begin() + x_;
    auto end = l.cells.begin() + cols_;
    std::move(begin + n, end, begin);
    std::fill(end - n, end, blankCell());
    // The cell now at the cursor may be a second half whose first was deleted, and the one before
    // it may have lost its second half.
    repairWide(l, x_);
    repairWide(l, x_ - 1);
}

void Terminal::insertLines(int n) {
    if (y_ < top_ || y_ > bottom_) return;
    int savedTop = top_;
    // Lending the cursor's row to scrollDown as top margin keeps the rows above the cursor in
    // place; the real margin is put back afterwards.
    top_ = y_;
    scrollDown(n);
    top_ = savedTop;
    x_ = 0;
    wrapPending_ = false;
}

void Terminal::deleteLines(int n) {
    if (y_ < top_ || y_ > bottom_) return;
    straighten();
    int savedTop = top_;
    top_ = y_;
    // The region is rotated here because scrollUp would store the deleted rows in the history when
    // the cursor is on the top row of a full-height region.
    n = std::min(n, bottom_ - top_ + 1);
    auto first = screen_.begin() + top_;
    auto last = screen_.begin() + bottom_ + 1;
    std::rotate(first, first + n, last);
    for (auto it = last - n; it != last; ++it) {
        assignCells(it->cells, static_cast<std::size_t>(cols_), blankCell());
        it->clusters.clear();
    }
    top_ = savedTop;
    x_ = 0;
    wrapPending_ = false;
}

void Terminal::setScrollRegion(int top, int bottom) {
    if (top < 0) top = 0;
    if (bottom > rows_ - 1 || bottom < 0) bottom = rows_ - 1;
    // A region needs at least two rows; anything less changes neither the margins nor the cursor.
    if (top >= bottom) return;
    top_ = top;
    bottom_ = bottom;
    moveTo(0, 0);
}

void Terminal::tab(int count) {
    if (wrapPending_) return;
    // From column 0 a count of 2 stops at 8 and then 16; with no stop left, the cursor ends on the
    // last column.
    while (count-- > 0 && x_ < cols_ - 1) {
        ++x_;
        while (x_ < cols_ - 1 && !tabStops_[static_cast<std::size_t>(x_)]) ++x_;
    }
}

void Terminal::switchScreen(bool alternate, bool withCursor) {
    // screenStart_ describes only the rows now in screen_, so it must be 0 before the two sets of
    // rows are exchanged.
    straighten();
    if (alternate == alternate_) {
        // Leaving the alternate screen while already on the primary one still puts the saved
        // cursor back, though not its attributes.
        if (!alternate && withCursor) {
            x_ = savedForAlternate_.x;
            y_ = std::min(savedForAlternate_.y, rows_ - 1);
            wrapPending_ = false;
        }
        return;
    }
    if (alternate) {
        if (withCursor) savedForAlternate_ = SavedCursor{x_, y_, wrapPending_, attr_};
        inactive_.swap(screen_);
        CellAttr keep = attr_;
        // blankLine takes its background from attr_, so attributes are set aside to give the
        // alternate screen default cells.
        attr_ = CellAttr{};
        screen_.assign(static_cast<std::size_t>(rows_), blankLine());
        attr_ = keep;
        alternate_ = true;
    } else {
        screen_.swap(inactive_);
        inactive_.clear();
        alternate_ = false;
        if (withCursor) {
            x_ = savedForAlternate_.x;
            y_ = savedForAlternate_.y;
            attr_ = savedForAlternate_.attr;
        }
        wrapPending_ = false;
    }
    x_ = std::min(x_, cols_ - 1);
    y_ = std::min(y_, rows_ - 1);
}

void Terminal::saveCursor() {
    saved_ = SavedCursor{x_, y_, wrapPending_, attr_, modes_.origin, g0Graphics_, g1Graphics_, shifted_};
}

void Terminal::restoreCursor() {
    // The terminal may have shrunk since the save, so the position is held to the present size.
    x_ = std::min(saved_.x, cols_ - 1);
    y_ = std::min(saved_.y, rows_ - 1);
    wrapPending_ = false;
    attr_ = saved_.attr;
    modes_.origin = saved_.origin;
    g0Graphics_ = saved_.g0Graphics;
    g1Graphics_ = saved_.g1Graphics;
    shifted_ = saved_.shifted;
}

void Terminal::softReset() {
    modes_.cursorVisible = true;
    modes_.autowrap = true;
    modes_.insert = false;
    modes_.origin = false;
    modes_.applicationCursor = false;
    top_ = 0;
    bottom_ = rows_ - 1;
    attr_ = CellAttr{};
    g0Graphics_ = g1Graphics_ = shifted_ = false;
    saved_ = SavedCursor{};
    wrapPending_ = false;
}

void Terminal::fullReset() {
    // The alternate screen is left first so that the erase below reaches the primary one;
    // softReset comes before that erase too, as it clears the background colour blank cells would
    // take.
    if (alternate_) switchScreen(false, false);
    softReset();
    modes_ = TerminalModes{};
    eraseRows(0, rows_);
    x_ = y_ = 0;
    lastChar_ = 0;
    resetTabStops();
}

void Terminal::resize(int cols, int rows) {
    straighten();
    cols = clampSize(cols);
    rows = clampSize(rows);
    auto relayRows = [&](std::vector<Line>& lines, int& cursorRow, bool keep) {
        if (lines.empty()) return;
        int excess = static_cast<int>(lines.size()) - rows;
        if (excess > 0) {
            // Just enough rows leave at the top to keep the cursor visible: from 24 rows to 10
            // with the cursor at 20, the excess is 14 and 20 - 10 + 1 = 11 rows go, putting the
            // cursor at 9. The other 3 are cut from the bottom.
            int above = std::clamp(cursorRow - rows + 1, 0, excess);
            for (int i = 0; i < above; ++i)
                if (keep) pushHistory(lines[static_cast<std::size_t>(i)]);
            lines.erase(lines.begin(), lines.begin() + above);
            lines.resize(static_cast<std::size_t>(rows));
            cursorRow -= above;
        }
        // Rows are widened but not cut, so text hidden by a narrower size can show again; readers
        // must therefore stop at cols_.
        for (Line& l : lines)
            if (l.cells.size() < static_cast<std::size_t>(cols)) l.cells.resize(static_cast<std::size_t>(cols), Cell{});
        while (static_cast<int>(lines.size()) < rows) {
            Line l;
            assignCells(l.cells, static_cast<std::size_t>(cols), Cell{});
            lines.push_back(std::move(l));
        }
    };
    if (alternate_) {
        // While the alternate screen is up, the primary rows wait in inactive_ with their cursor
        // in savedForAlternate_. They still feed the history, while alternate rows do not.
        relayRows(inactive_, savedForAlternate_.y, true);
        relayRows(screen_, y_, false);
    } else {
        relayRows(screen_, y_, true);
    }
    cols_ = cols;
    rows_ = rows;
    x_ = std::min(x_, cols_ - 1);
    y_ = std::clamp(y_, 0, rows_ - 1);
    savedForAlternate_.x = std::min(savedForAlternate_.x, cols_ - 1);
    savedForAlternate_.y = std::clamp(savedForAlternate_.y, 0, rows_ - 1);
    wrapPending_ = false;
    // Old margins may not fit the new height, so the region becomes the full screen again.
    top_ = 0;
    bottom_ = rows_ - 1;
    resetTabStops();
}

std::string Terminal::lineText(long row) const {
    std::string out;
    int column = 0;
    forEachCell(row, [&](const CellView& v) {
        int at = column++;
        // Cells beyond the present width are left out, and so is a wide character whose second
        // half falls there.
        if (at >= cols_ || v.width == 0 || (v.width == 2 && at + 1 >= cols_)) return;
        appendUtf8(out, v.ch == 0 ? U' ' : v.ch);
        for (char32_t m : v.marks) appendUtf8(out, m);
    });
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace Term
