/*
 * Feeds output into a Terminal and writes its state back out, either as escape sequences or as
 * plain text. rowRange decides which rows take part for both forms, and rowIsBlank lets it leave
 * out empty rows at the bottom. The replay clears the receiver, writes the rows, and only then
 * sets the cursor and the modes. feed also tracks the SGR mouse switch itself, and replay reads
 * that flag.
 */
#include "TermCore/Screen/ScreenMirror.hpp"

#include "TermCore/Screen/Utf8Out.hpp"

#include <algorithm>
#include <string.h>

namespace Term {

ScreenMirror::ScreenMirror(int cols, int rows, int scrollback) : terminal_(cols, rows, scrollback) {}

void ScreenMirror::feed(std::string_view chunk) {
    terminal_.feed(chunk);
    // Only the two exact switches count, within this chunk. Searching the bytes finds
    // what searching their repaired UTF-8 would: a replacement never swallows an ESC.
    // The last of the two decides.
    constexpr std::string_view mode = "\x1b[?1006";
    const char* at = chunk.data();
    const char* end = chunk.data() + chunk.size();
    while (const void* found = ::memmem(at, static_cast<std::size_t>(end - at), mode.data(), mode.size())) {
        const char* after = static_cast<const char*>(found) + mode.size();
        // With no byte after the digits there is nothing to decide by, so the flag keeps its value
        // and nothing past the chunk is read.
        if (after == end) break;
        if (*after == 'h') sgrMouse_ = true;
        else if (*after == 'l') sgrMouse_ = false;
        at = after;
    }
}

void ScreenMirror::resize(int cols, int rows) { terminal_.resize(cols, rows); }

bool ScreenMirror::rowIsBlank(long row) const {
    // The visit goes on to the end of the row, so the flag only ever turns false; a row without
    // cells counts as blank.
    bool blank = true;
    terminal_.forEachCell(row, [&](const CellView& v) {
        if (blank && (!v.marks.empty() || !isBlank(v.ch, v.attr))) blank = false;
    });
    return blank;
}

ScreenMirror::Range ScreenMirror::rowRange(int lines) const {
    long top = terminal_.topRow();
    // The alternate screen takes no scrollback. Otherwise the start is held to rows that still
    // exist: top 100, first 40 and 80 lines give max(20, 40) = 40. A negative count acts as 0.
    long start = terminal_.alternateActive() ? top : std::max(top - std::max(lines, 0), terminal_.firstRow());
    long bottom = top + terminal_.rows() - 1;
    // If every later row is blank the range is still one row long, never empty.
    long last = start;
    for (long r = bottom; r > start; --r) {
        if (!rowIsBlank(r)) {
            last = r;
            break;
        }
    }
    return {start, last};
}

std::vector<int> ScreenMirror::colourParameters(const Colour& colour, int base) {
    switch (colour.kind) {
    case Colour::Palette: {
        int i = colour.index();
        // With base 30, index 3 gives 33, index 10 gives 30 + 60 + 2 = 92, and index 200 gives
        // 38;5;200.
        if (i < 8) return {base + i};
        if (i < 16) return {base + 60 + (i - 8)};
        return {base + 8, 5, i};
    }
    case Colour::Rgb:
        return {base + 8, 2, colour.r, colour.g, colour.b};
    case Colour::Default:
        break;
    }
    return {};
}

std::string ScreenMirror::sgrSequence(const CellAttr& attr) {
    // The leading 0 drops all earlier attributes, so each sequence stands alone and default
    // colours need no parameters.
    std::string out = "\x1b[0";
    static constexpr std::pair<StyleFlag, char> flags[] = {
        {Bold, '1'}, {Dim, '2'}, {Italic, '3'}, {Underline, '4'},
        {Blink, '5'}, {Inverse, '7'}, {Hidden, '8'}, {Strikethrough, '9'}};
    for (auto [flag, digit] : flags) {
        if (!attr.has(flag)) continue;
        out += ';';
        out += digit;
    }
    for (int p : colourParameters(attr.fg, 30)) out += ';' + std::to_string(p);
    for (int p : colourParameters(attr.bg, 40)) out += ';' + std::to_string(p);
    out += 'm';
    return out;
}

std::string ScreenMirror::replay(Lines lines) const {
    std::string out = "\x1b[0m\x1b[H\x1b[2J\x1b[3J";
    if (terminal_.alternateActive()) out += "\x1b[?1049h\x1b[H\x1b[2J";
    auto [start, last] = rowRange(lines.count);
    // With scrollback rows in front, the rows go on through the screen's bottom row: the
    // rows written last are then the screen itself, and the earlier ones have scrolled
    // into the receiving terminal's scrollback.
    if (start < terminal_.topRow()) last = terminal_.topRow() + terminal_.rows() - 1;
    const CellAttr plain;
    CellAttr current;
    auto cols = static_cast<std::size_t>(terminal_.cols());
    for (long r = start; r <= last; ++r) {
        // The break goes before a row, not after it, since one after the last row could scroll the
        // screen once too often.
        if (r > start) out += "\r\n";
        // The last non-blank cell within the screen width.
        std::size_t end = 0;
        // A first pass finds where the content ends, so that the second can leave out trailing
        // blanks.
        std::size_t i = 0;
        terminal_.forEachCell(r, [&](const CellView& v) {
            if (i < cols && (!v.marks.empty() || !isBlank(v.ch, v.attr))) end = i + 1;
            ++i;
        });
        i = 0;
        terminal_.forEachCell(r, [&](const CellView& v) {
            std::size_t at = i++;
            // The second cell of a wide character is skipped because writing the character already
            // covers both columns.
            if (at >= end || v.width == 0) return;
            if (v.width == 2 && at + 1 >= cols) return;  // would wrap: it lost its second half
            if (v.attr != current) {
                out += sgrSequence(v.attr);
                current = v.attr;
            }
            // A cell never written goes out as a space to keep the cells after it in their
            // columns.
            appendUtf8(out, v.ch == 0 ? U' ' : v.ch);
            for (char32_t m : v.marks) appendUtf8(out, m);
        });
        // Attributes are reset before the line break, as a scroll would fill the new row with the
        // current background.
        if (current != plain) {
            out += "\x1b[0m";
            current = plain;
        }
    }
    // Writing the rows moved the cursor, so it is placed afterwards; the sequence counts from 1,
    // so row 4, column 9 is sent as 5;10.
    out += "\x1b[" + std::to_string(terminal_.cursorRow() + 1) + ';' + std::to_string(terminal_.cursorColumn() + 1) + 'H';
    const TerminalModes& modes = terminal_.modes();
    if (modes.applicationCursor) out += "\x1b[?1h";
    if (modes.bracketedPaste) out += "\x1b[?2004h";
    const char* mouse = nullptr;
    switch (modes.mouse) {
    case MouseTracking::Press: mouse = "\x1b[?9h"; break;
    case MouseTracking::PressRelease: mouse = "\x1b[?1000h"; break;
    case MouseTracking::ButtonMotion: mouse = "\x1b[?1002h"; break;
    case MouseTracking::AnyMotion: mouse = "\x1b[?1003h"; break;
    case MouseTracking::Off: break;
    }
    if (mouse != nullptr) {
        out += mouse;
        if (sgrMouse_) out += "\x1b[?1006h";
    }
    return out;
}

std::string ScreenMirror::replay(MaxBytes budget) const {
    // Each try builds a complete replay just to measure it, so a small budget can cost five
    // builds.
    for (int n : {10000, 5000, 2000, 1000}) {
        std::string candidate = replay(Lines{n});
        if (candidate.size() <= budget.bytes) return candidate;
    }
    return replay(Lines{0});
}

std::string ScreenMirror::text(int lines) const {
    // Here the range is not stretched to the screen's bottom, so blank rows at the end give no
    // lines.
    auto [start, last] = rowRange(lines);
    std::string out;
    for (long r = start; r <= last; ++r) {
        if (r > start) out += '\n';
        out += terminal_.lineText(r);
    }
    return out;
}

}  // namespace Term
