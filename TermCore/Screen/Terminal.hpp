#pragma once
// A headless terminal: parses a program's output bytes and keeps the screen they draw,
// the alternate screen, the scrollback above the main screen, the cursor, the input
// modes a program switched on, the window title and the links of the cells. State
// survives between feeds, so output may be cut anywhere, strings (OSC, DCS, ...) too.
// Whatever the program asks of the one showing it (answers to queries, the title, the
// folder, the clipboard, the bell, OSC commands) goes to the events it was given.

#include "TermCore/Screen/Cell.hpp"
#include "TermCore/Screen/StoredLine.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Term {

// The cursor's look as a program asks for it (DECSCUSR); `Default` leaves it to the one
// showing the terminal.
enum class CursorShape : std::uint8_t {
    Default, BlinkingBlock, SteadyBlock, BlinkingUnderline, SteadyUnderline, BlinkingBar, SteadyBar
};

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// The colours OSC 10, 11 and 12 queries are answered with.
struct ReportedColours {
    Rgb foreground{0xFF, 0xFF, 0xFF};
    Rgb background{0, 0, 0};
    Rgb cursor{0xFF, 0xFF, 0xFF};
};

// What the terminal tells the one showing it; any member may be left empty. They are
// called from within `feed`, which must not be called again from inside them.
struct TerminalEvents {
    // Bytes that answer a query (device attributes, status and cursor reports, colours).
    std::function<void(std::string_view bytes)> reply;
    // The window title changed (OSC 0 and 2).
    std::function<void(const std::string& title)> title;
    // The program reported its current folder (OSC 7): the report as written, a file URL.
    std::function<void(const std::string& report)> directory;
    // The program asks to put bytes on a clipboard (OSC 52): its selection letters ("c",
    // "p", ... as written, empty for the default) and the decoded bytes. Requests to read
    // a clipboard are never answered.
    std::function<void(const std::string& targets, const std::string& bytes)> clipboard;
    std::function<void()> bell;
    // One hook per OSC number, given what follows "N;" (empty when nothing does).
    std::map<int, std::function<void(std::string_view payload)>> osc;
};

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
    bool applicationKeypad = false;  // DECKPAM
    CursorShape cursorShape = CursorShape::Default;
};

class Terminal {
public:
    // Combining marks kept on one cell; further ones are dropped.
    static constexpr std::size_t maxMarksPerCell = 8;
    // The longest string (OSC, DCS, APC, PM, SOS) kept; a longer one is read to its end
    // and dropped whole.
    static constexpr std::size_t maxStringBytes = 1 << 20;
    // Links kept until the next full reset, and the bytes of their addresses; cells
    // written while either is spent carry no link.
    static constexpr std::size_t maxLinks = 65535;
    static constexpr std::size_t maxLinkBytes = 8 << 20;

    Terminal(int cols, int rows, int scrollbackLimit);

    void setEvents(TerminalEvents events) { events_ = std::move(events); }
    // Sets (or, with an empty function, removes) the hook of one OSC number.
    void setOscHook(int number, std::function<void(std::string_view payload)> hook) {
        if (hook) events_.osc[number] = std::move(hook);
        else events_.osc.erase(number);
    }
    void setReportedColours(const ReportedColours& colours) { colours_ = colours; }
    // Rows kept above the screen from now on; the oldest rows beyond it are dropped.
    void setScrollbackLimit(int rows);
    // Screen, scrollback, title, links, modes and cursor back to how a new terminal has
    // them (the size and the scrollback limit stay).
    void reset();

    void feed(std::string_view bytes);
    // No reflow: lines keep their cells. When rows shrink, rows above the cursor go to the
    // scrollback (on the main screen) so the cursor stays on the screen.
    void resize(int cols, int rows);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    bool alternateActive() const { return alternate_; }
    // Rows are numbered from the first row that ever left the screen (0) on, and keep
    // their number while they are held: dropping the oldest scrollback rows moves
    // `firstRow`, not the others. The screen's top row is `topRow`.
    long firstRow() const { return dropped_; }
    long topRow() const { return dropped_ + static_cast<long>(history_.size()); }
    std::size_t historySize() const { return history_.size(); }
    const std::string& title() const { return title_; }
    // The address of link `id` (a cell's `attr.link()`); empty for 0 or one not kept.
    const std::string& linkAddress(int id) const;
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
    enum class StringKind : std::uint8_t { Osc, Other };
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
    // Takes string bytes from `p` on up to its terminator; returns where they end.
    const unsigned char* stringBytes(const unsigned char* p, const unsigned char* end);
    void stringEnd(bool withBel);
    void oscDispatch(int number, std::string_view payload, bool withBel);
    void setLink(std::string_view params, std::string_view address);
    void reportColour(int number, const Rgb& colour, bool withBel);
    void reply(std::string_view bytes);
    void dropOldestRow();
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
    long dropped_ = 0;
    TerminalEvents events_;
    ReportedColours colours_;
    std::string title_;
    std::vector<std::string> links_;  // links_[id - 1]
    std::size_t linkBytes_ = 0;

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
    StringKind stringKind_ = StringKind::Other;
    std::string string_;
    bool stringOverflow_ = false;
    char32_t utf8Value_ = 0;
    int utf8Need_ = 0;
    unsigned char utf8Low_ = 0x80;
    unsigned char utf8High_ = 0xBF;
};

template <class Visit>
bool Terminal::forEachCell(long row, Visit&& visit) const {
    if (row < dropped_) return false;
    auto held = static_cast<std::size_t>(row - dropped_);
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
