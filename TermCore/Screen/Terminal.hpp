#pragma once
// A headless terminal: parses a program's output bytes and keeps the screen they draw,
// the alternate screen, the scrollback above the main screen, the cursor and the input
// modes a program switched on. State survives between feeds, so output may be cut
// anywhere. It answers nothing back: queries are ignored.

#include "TermCore/Screen/Cell.hpp"
#include "TermCore/Screen/StoredLine.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace Term {

enum class MouseTracking : std::uint8_t { Off, Press, PressRelease, ButtonMotion, AnyMotion };

struct TerminalModes {
    bool applicationCursor = false;  // mode 1
    bool bracketedPaste = false;     // mode 2004
    MouseTracking mouse = MouseTracking::Off;
    bool sgrMouse = false;           // mode 1006
    bool cursorVisible = true;       // mode 25
    bool autowrap = true;            // DECAWM
    bool insert = false;             // IRM
    bool origin = false;             // DECOM
};

class Terminal {
public:
    // Combining marks kept on one cell; further ones are dropped.
    static constexpr std::size_t maxMarksPerCell = 8;

    Terminal(int cols, int rows, int scrollbackLimit);

    void feed(std::string_view bytes);
    // No reflow: lines keep their cells. When rows shrink, rows above the cursor go to the
    // scrollback (on the main screen) so the cursor stays on the screen.
    void resize(int cols, int rows);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    bool alternateActive() const { return alternate_; }
    // Rows are numbered from the oldest scrollback row (0); the screen starts at the
    // number of rows held, so a row number below it never names a dropped row.
    long topRow() const { return static_cast<long>(history_.size()); }
    std::size_t historySize() const { return history_.size(); }
    int cursorColumn() const { return x_; }
    int cursorRow() const { return y_; }
    // The cursor sits past the last column: the next character wraps first.
    bool wrapPending() const { return wrapPending_; }
    const TerminalModes& modes() const { return modes_; }

    // Calls `visit(const CellView&)` for each cell of the row and returns true, or returns
    // false when the row is not held.
    template <class Visit>
    bool forEachCell(long row, Visit&& visit) const;
    // The row's characters within the screen width, trailing blanks removed; empty for a
    // row not held.
    std::string lineText(long row) const;

private:
    enum class State : std::uint8_t {
        Ground, Escape, EscapeIntermediate, CsiEntry, CsiParam, CsiIntermediate, CsiIgnore,
        String, StringEscape
    };
    struct SavedCursor {
        int x = 0;
        int y = 0;
        bool wrapPending = false;
        CellAttr attr;
        bool origin = false;
        bool g0Graphics = false;
        bool g1Graphics = false;
        bool shifted = false;
    };
    static constexpr int maxParams = 32;

    // parsing
    void byteInGround(unsigned char b);
    void utf8Byte(unsigned char b);
    void control(unsigned char b);
    void escapeDispatch(unsigned char final);
    void csiDispatch(unsigned char final);
    void setMode(bool on);
    void setDecMode(int mode, bool on);
    void selectGraphicRendition();
    int param(int i, int fallback) const;
    void clearSequence();
    // Takes the digits and semicolons of a control sequence's parameters from `p` on;
    // returns where they end.
    const unsigned char* csiParameters(const unsigned char* p, const unsigned char* end);
    // Prints the printable ASCII bytes from `p` on; returns where they end.
    const unsigned char* printAscii(const unsigned char* p, const unsigned char* end);

    // drawing
    void print(char32_t c);
    void putChar(char32_t c, int width);
    void addMark(char32_t mark);
    void lineFeed();
    void reverseIndex();
    void scrollUp(int n);
    void scrollDown(int n);
    void moveTo(int x, int y);
    void moveToRow(int y);
    void eraseCells(int row, int from, int to);
    void eraseRows(int from, int to);
    void insertCells(int n);
    void deleteCells(int n);
    void insertLines(int n);
    void deleteLines(int n);
    void setScrollRegion(int top, int bottom);
    void tab(int count);
    void switchScreen(bool alternate, bool withCursor);
    void saveCursor();
    void restoreCursor();
    void softReset();
    void fullReset();
    void resetTabStops();
    Line blankLine() const;
    Cell blankCell() const;
    void pushHistory(const Line& line);
    void repairWide(Line& line, int col);
    void compactClusters(Line& line);
    // Screen row `y` (0 is the top row shown).
    Line& line(int y) { return screen_[rowIndex(y)]; }
    const Line& line(int y) const { return screen_[rowIndex(y)]; }
    std::size_t rowIndex(int y) const {
        std::size_t i = screenStart_ + static_cast<std::size_t>(y);
        return i >= screen_.size() ? i - screen_.size() : i;
    }
    // Puts the top row shown first in screen_ again.
    void straighten();

    int cols_;
    int rows_;
    std::size_t scrollbackLimit_;
    std::vector<Line> screen_;
    // The entry of screen_ shown as the top row: scrolling the whole screen moves it on
    // rather than moving every row.
    std::size_t screenStart_ = 0;
    std::vector<Line> inactive_;  // the main screen while the alternate one shows
    bool alternate_ = false;
    std::deque<StoredLine> history_;

    int x_ = 0;
    int y_ = 0;
    bool wrapPending_ = false;
    CellAttr attr_;
    int top_ = 0;
    int bottom_ = 0;
    std::vector<bool> tabStops_;
    TerminalModes modes_;
    bool g0Graphics_ = false;
    bool g1Graphics_ = false;
    bool shifted_ = false;
    SavedCursor saved_;
    SavedCursor savedForAlternate_;
    char32_t lastChar_ = 0;

    State state_ = State::Ground;
    std::array<int, maxParams> params_{};
    std::uint32_t subParams_ = 0;  // bit i: parameter i followed a colon
    int paramCount_ = 0;
    bool paramStarted_ = false;
    unsigned char private_ = 0;
    unsigned char intermediate_ = 0;
    bool manyIntermediates_ = false;
    char32_t utf8Value_ = 0;
    int utf8Need_ = 0;
    unsigned char utf8Low_ = 0x80;
    unsigned char utf8High_ = 0xBF;
};

template <class Visit>
bool Terminal::forEachCell(long row, Visit&& visit) const {
    if (row < 0) return false;
    auto held = static_cast<std::size_t>(row);
    if (held < history_.size()) {
        history_[held].forEachCell(visit);
        return true;
    }
    held -= history_.size();
    if (held >= screen_.size()) return false;
    const Line& l = line(static_cast<int>(held));
    for (std::size_t i = 0; i < l.cells.size(); ++i) visit(l.view(i));
    return true;
}

}  // namespace Term
