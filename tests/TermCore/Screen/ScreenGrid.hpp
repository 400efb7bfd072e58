/*
 * Brings both sides of the tmux comparison to the same shape, so that a cell's index in its row is
 * its screen column. One path parses captured text, tracking the style sequences as it goes; the
 * other walks the mirror's terminal cells. Both give a wide character two cells, the second with
 * empty text, and both put the oldest history row first. A captured row can be shorter than the
 * pane, and the comparing test decides what the columns after it may hold.
 */
#pragma once
// One form for the screen as tmux captured it and as a mirror holds it: rows of cells,
// each its characters (base and marks), colours and style flags, so the two compare cell
// by cell.

#include "TermCore/Screen/CharWidth.hpp"
#include "TermCore/Screen/ScreenMirror.hpp"
#include "TermCore/Screen/Utf8Out.hpp"
#include "VantorCore/Text/Utf8.hpp"

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// A default cell is a blank in default style, which OracleTest uses for columns past the end of a
// mirror row.
struct GridCell {
    std::string text = " ";  // the characters as UTF-8; "" for the cell after a wide one
    Term::CellAttr attr;
    bool operator==(const GridCell&) const = default;
};
using GridRow = std::vector<GridCell>;

// GoogleTest prints cells through this when a comparison fails. The casts make the values print as
// numbers, since a one-byte value would be streamed as a character.
inline std::ostream& operator<<(std::ostream& os, const GridCell& c) {
    os << '[' << c.text << " fg" << int(c.attr.fg.kind) << ':' << int(c.attr.fg.r) << ',' << int(c.attr.fg.g) << ','
       << int(c.attr.fg.b) << " bg" << int(c.attr.bg.kind) << ':' << int(c.attr.bg.r) << ',' << int(c.attr.bg.g)
       << ',' << int(c.attr.bg.b) << " f" << int(c.attr.flags) << ']';
    return os;
}

// Reads capture-pane -e rows: the text with SGR sequences between, whose state carries on
// from row to row as tmux writes it.
inline std::vector<GridRow> gridFromCapture(const std::vector<std::string>& rows) {
    Term::WidthLocale widths;
    std::vector<GridRow> grid;
    Term::CellAttr attr;
    for (const std::string& row : rows) {
        GridRow cells;
        std::string_view rest = row;
        while (!rest.empty()) {
            if (rest[0] == '\x1b' && rest.size() > 1 && rest[1] == '[') {
                // Takes everything up to the next 'm' as parameters, so the rows may hold no
                // escape sequences but SGR ones.
                std::size_t end = rest.find('m');
                std::string params(rest.substr(2, end - 2));
                rest.remove_prefix(end + 1);
                std::vector<std::vector<int>> ps;
                std::string item;
                std::istringstream in(params);
                // Splits on semicolons, then each item on colons: "1;4:3" becomes {1} and {4, 3}.
                // An empty part between colons counts as 0.
                while (std::getline(in, item, ';')) {
                    std::vector<int> sub;
                    std::istringstream subs(item);
                    for (std::string s; std::getline(subs, s, ':');) sub.push_back(s.empty() ? 0 : std::stoi(s));
                    ps.push_back(sub);
                }
                // A bare "\x1b[m" has no parameters and means a reset, the same as 0.
                if (ps.empty()) ps.push_back({0});
                for (std::size_t i = 0; i < ps.size(); ++i) {
                    int p = ps[i].empty() ? 0 : ps[i][0];
                    // Sets or clears one bit and leaves the others. Only underline uses the
                    // clearing side: "4" and "4:3" turn it on, "4:0" turns it off.
                    auto flag = [&](Term::StyleFlag f, bool on) {
                        attr.flags = on ? (attr.flags | f) : (attr.flags & static_cast<std::uint8_t>(~f));
                    };
                    if (p == 0) attr = {};
                    else if (p == 1) flag(Term::Bold, true);
                    else if (p == 2) flag(Term::Dim, true);
                    else if (p == 3) flag(Term::Italic, true);
                    else if (p == 4) flag(Term::Underline, ps[i].size() < 2 || ps[i][1] != 0);
                    else if (p == 5) flag(Term::Blink, true);
                    else if (p == 7) flag(Term::Inverse, true);
                    else if (p == 8) flag(Term::Hidden, true);
                    else if (p == 9) flag(Term::Strikethrough, true);
                    else if (p >= 30 && p <= 37) attr.fg = Term::Colour::palette(p - 30);
                    else if (p >= 40 && p <= 47) attr.bg = Term::Colour::palette(p - 40);
                    else if (p >= 90 && p <= 97) attr.fg = Term::Colour::palette(p - 90 + 8);
                    else if (p >= 100 && p <= 107) attr.bg = Term::Colour::palette(p - 100 + 8);
                    else if (p == 39) attr.fg = {};
                    else if (p == 49) attr.bg = {};
                    else if (p == 38 || p == 48) {
                        Term::Colour c;
                        // Expects the semicolon form and skips the values it used, or they would
                        // be read as codes of their own: in "38;5;208" the 5 would turn on blink.
                        // The palette form uses two more items, the RGB form four.
                        if (ps[i + 1][0] == 5) {
                            c = Term::Colour::palette(ps[i + 2][0]);
                            i += 2;
                        } else {
                            c = Term::Colour::rgb(ps[i + 2][0], ps[i + 3][0], ps[i + 4][0]);
                            i += 4;
                        }
                        (p == 38 ? attr.fg : attr.bg) = c;
                    }
                }
                continue;
            }
            Utf8::Decoded d = Utf8::decodeFirst(rest);
            std::string bytes(rest.substr(0, d.length));
            rest.remove_prefix(d.length);
            int w = Term::charWidth(d.value);
            // A combining mark joins the character before it. After a wide character the last cell
            // is its empty second half, so the mark goes to the cell before that. A mark that
            // opens a row has nothing to join and gets its own cell.
            if (w == 0 && !cells.empty()) {
                GridCell& base = cells.back().text.empty() ? cells[cells.size() - 2] : cells.back();
                base.text += bytes;
                continue;
            }
            cells.push_back({bytes, attr});
            if (w == 2) cells.push_back({"", attr});
        }
        grid.push_back(std::move(cells));
    }
    return grid;
}

// The mirror's rows from its oldest scrollback row to the screen's bottom row.
inline std::vector<GridRow> gridFromMirror(const Term::ScreenMirror& mirror) {
    const Term::Terminal& t = mirror.terminal();
    std::vector<GridRow> grid;
    // Covers the history and then the screen, so the last rows() entries are the screen;
    // OracleTest relies on this when it compares screens only.
    for (long r = t.firstRow(); r < t.topRow() + t.rows(); ++r) {
        GridRow cells;
        t.forEachCell(r, [&](const Term::CellView& v) {
            GridCell cell;
            cell.attr = v.attr;
            if (v.width == 0) {
                cell.text.clear();
            } else {
                cell.text.clear();
                // A cell holding no character becomes a space, so it equals a blank that tmux
                // printed.
                Term::appendUtf8(cell.text, v.ch == 0 ? U' ' : v.ch);
                for (char32_t m : v.marks) Term::appendUtf8(cell.text, m);
            }
            // Drops cells past the right edge, as a line can keep more cells than the screen has
            // columns after it is narrowed.
            if (static_cast<int>(cells.size()) < t.cols()) cells.push_back(cell);
        });
        grid.push_back(std::move(cells));
    }
    return grid;
}
