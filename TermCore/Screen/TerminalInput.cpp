// The byte parser of the terminal: UTF-8 in the ground state, C0 controls, escape and
// control sequences, and strings: OSC strings are kept whole and carried out when they
// end, the others (DCS, APC, PM, SOS) are consumed unread.

#include "Platform/Base64.hpp"
#include "TermCore/Screen/CharWidth.hpp"
#include "TermCore/Screen/Terminal.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace Term {

namespace {

// The cap also keeps the digit loops from overflowing: the largest step is 65535 * 10 + 9 =
// 655359, which fits an int.
constexpr int maxParamValue = 65535;
constexpr char32_t replacement = 0xFFFD;

// `printAscii` builds a cell by or-ing the character into its first 64-bit word, which reaches the
// right bytes only in this byte order.
static_assert(std::endian::native == std::endian::little, "cells are written as two little-endian words");

// DEL and bytes from 0x80 on are excluded, so a run of these is one byte per character and can
// skip the UTF-8 decoder.
bool printable(unsigned char b) { return b >= 0x20 && b < 0x7F; }

// The length of the well-formed multi-byte UTF-8 character at `p`, its value in `c`; 0
// when there is none whole before `end`.
std::size_t wholeUtf8(const unsigned char* p, const unsigned char* end, char32_t& c) {
    // Needs `p < end`. ASCII and control bytes match none of the lead ranges and return 0 too, so
    // 0 does not by itself mean bad input.
    unsigned char b = *p;
    auto tail = [](unsigned char t) { return t >= 0x80 && t <= 0xBF; };
    std::size_t left = static_cast<std::size_t>(end - p);
    // 0xC0 and 0xC1 are left out: they could only start overlong forms of values below 0x80.
    if (b >= 0xC2 && b <= 0xDF) {
        if (left < 2 || !tail(p[1])) return 0;
        c = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (b >= 0xE0 && b <= 0xEF) {
        if (left < 3 || !tail(p[1]) || !tail(p[2])) return 0;
        // Three bytes after 0xE0 with a second byte below 0xA0 would be overlong, and after 0xED
        // above 0x9F a surrogate. `utf8Byte` keeps the same limits, so a character cut between
        // feeds is judged alike.
        if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] > 0x9F)) return 0;
        // For example E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
        c = (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (left < 4 || !tail(p[1]) || !tail(p[2]) || !tail(p[3])) return 0;
        // The second byte limits rule out overlong forms after 0xF0 and values above 0x10FFFF
        // after 0xF4.
        if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] > 0x8F)) return 0;
        c = (char32_t(b & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
            (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

}  // namespace

// Runs of text, string bytes and parameters are taken in bulk where the state allows; what is left
// goes through the switch one byte at a time. Both ways work on the same members, so input may
// change from one to the other at any byte, also between calls.
void Terminal::feed(std::string_view bytes) {
    WidthLocale widths;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // The shortcut must wait while a multi-byte character is unfinished: a printable byte then
        // has to reach `utf8Byte`, which first prints the replacement for the broken one.
        if (state_ == State::Ground && utf8Need_ == 0) {
            if (printable(*p)) {
                p = printAscii(p, end);
                continue;
            }
            // A whole, well-formed character at once; anything else goes byte by byte.
            char32_t c = 0;
            if (std::size_t length = wholeUtf8(p, end, c)) {
                // U+0080 to U+009F are consumed without being drawn, as in `utf8Byte`.
                if (c >= 0xA0) print(c);
                p += length;
                continue;
            }
        }
        if (state_ == State::String) {
            // Stops at the byte that ends or cancels the string, which the switch below then
            // handles. When the input runs out first, the state stays `String` and the next feed
            // carries on.
            p = stringBytes(p, end);
            if (p == end) break;
        }
        if (state_ == State::CsiEntry || state_ == State::CsiParam) {
            const unsigned char* after = csiParameters(p, end);
            // No progress means the byte is neither a digit nor a semicolon (a colon, a marker, an
            // intermediate, a final byte), so it falls through to the switch.
            if (after != p) {
                p = after;
                continue;
            }
        }
        unsigned char b = *p++;
        switch (state_) {
        case State::Ground:
            byteInGround(b);
            break;
        case State::String:
            if (b == 0x07) {
                state_ = State::Ground;
                stringEnd(true);
            } else if (b == 0x18 || b == 0x1A) {
                // cancelled: what was gathered is dropped
                state_ = State::Ground;
                string_.clear();
            } else if (b == 0x1B) {
                state_ = State::StringEscape;
            }
            break;
        case State::StringEscape:
            // ESC ends the string whatever follows it; anything but "\\" then starts
            // an escape sequence of its own.
            state_ = State::Ground;
            // Runs before the next byte is looked at, so an OSC string takes effect ahead of the
            // sequence that cut it off.
            stringEnd(false);
            if (b != '\\') {
                state_ = State::Escape;
                clearSequence();
                // Hands the byte back to be read again in the `Escape` state. It was taken in this
                // same call, so `p` stays inside the input. With ESC ] 0;a ESC [ the title becomes
                // "a" and the "[" starts a control sequence.
                --p;
            }
            break;
        default:
            if (b == 0x18 || b == 0x1A) {
                state_ = State::Ground;
            } else if (b == 0x1B) {
                state_ = State::Escape;
                clearSequence();
            } else if (b < 0x20) {
                // Controls act at once and leave the sequence as it was: a line feed between the
                // digits 1 and 2 moves the cursor, and the parameter still becomes 12.
                control(b);
            } else if (b >= 0x7F) {
                // ignored inside sequences
            } else if (state_ == State::Escape || state_ == State::EscapeIntermediate) {
                if (b < 0x30) {
                    // Just the last intermediate is stored; the flag makes the dispatchers drop a
                    // sequence that had several rather than mistake it for one with a single
                    // intermediate.
                    if (intermediate_ != 0) manyIntermediates_ = true;
                    intermediate_ = b;
                    state_ = State::EscapeIntermediate;
                } else {
                    // Must come before the dispatch, which may itself move on to `String` or
                    // `CsiEntry`; set afterwards it would undo that.
                    state_ = State::Ground;
                    escapeDispatch(b);
                }
            } else {
                // control sequence states
                if (b >= 0x40) {
                    State was = state_;
                    state_ = State::Ground;
                    // A malformed sequence is still read up to its final byte, so its remains are
                    // not printed as text.
                    if (was != State::CsiIgnore) csiDispatch(b);
                } else if (b < 0x30) {
                    if (state_ != State::CsiIgnore) {
                        if (intermediate_ != 0) manyIntermediates_ = true;
                        intermediate_ = b;
                        state_ = State::CsiIntermediate;
                    }
                } else if (state_ == State::CsiIntermediate || state_ == State::CsiIgnore) {
                    // A parameter byte after an intermediate is malformed, and the rest of the
                    // sequence is skipped.
                    state_ = State::CsiIgnore;
                } else if (b >= 0x3C) {
                    // A marker such as "?" counts only straight after the "["; later on it spoils
                    // the sequence. In CSI ? 25 h it is stored here, then `csiParameters` reads
                    // the 25.
                    if (state_ == State::CsiEntry) private_ = b;
                    else state_ = State::CsiIgnore;
                    if (state_ == State::CsiEntry) state_ = State::CsiParam;
                } else {
                    state_ = State::CsiParam;
                    if (!paramStarted_) {
                        paramStarted_ = true;
                        if (paramCount_ < maxParams) params_[static_cast<std::size_t>(paramCount_)] = 0;
                    }
                    if (b <= '9') {
                        if (paramCount_ < maxParams) {
                            int& v = params_[static_cast<std::size_t>(paramCount_)];
                            v = std::min(v * 10 + (b - '0'), maxParamValue);
                        }
                    } else {
                        // ';' or ':' ends a parameter; a colon makes the next one a sub-parameter
                        if (paramCount_ < maxParams) ++paramCount_;
                        if (b == ':' && paramCount_ < maxParams) subParams_ |= 1u << paramCount_;
                        if (paramCount_ < maxParams) params_[static_cast<std::size_t>(paramCount_)] = 0;
                    }
                }
            }
            break;
        }
    }
}

// Does the work of the digit and semicolon branches in `feed` without a trip through the switch
// for each byte; the two must stay in step. `paramCount_` counts finished parameters and
// `paramStarted_` adds the open one, so "38;5" leaves a count of 1 and stands for 2 parameters.
const unsigned char* Terminal::csiParameters(const unsigned char* p, const unsigned char* end) {
    for (; p < end; ++p) {
        unsigned char b = *p;
        bool digit = b >= '0' && b <= '9';
        if (!digit && b != ';') return p;
        state_ = State::CsiParam;
        if (!paramStarted_) {
            paramStarted_ = true;
            if (paramCount_ < maxParams) params_[static_cast<std::size_t>(paramCount_)] = 0;
        }
        // Surplus digits and semicolons are still consumed, so the sequence ends where it should.
        if (paramCount_ >= maxParams) continue;
        if (digit) {
            int& v = params_[static_cast<std::size_t>(paramCount_)];
            v = std::min(v * 10 + (b - '0'), maxParamValue);
        } else if (++paramCount_ < maxParams) {
            params_[static_cast<std::size_t>(paramCount_)] = 0;
        }
    }
    return p;
}

const unsigned char* Terminal::printAscii(const unsigned char* p, const unsigned char* end) {
    // Nothing in a run of printable bytes can change the character set or insert mode, so one
    // check serves the whole run. Both cases need the per-character work of `print`.
    bool graphics = shifted_ ? g1Graphics_ : g0Graphics_;
    if (graphics || modes_.insert) {
        for (; p < end && printable(*p); ++p) print(*p);
        return p;
    }
    // The cell's two words: the character goes into the low one beside the foreground.
    std::uint64_t words[2];
    // The character is left 0 so that it can be or-ed in below; attributes and width are the same
    // for the whole run.
    const Cell model{0, attr_, 1};
    std::memcpy(words, &model, sizeof words);
    while (p < end && printable(*p)) {
        // The last column and a pending wrap go through `putChar`, one character at a time. The
        // direct path below therefore has at least one column of room and never has to wrap.
        if (wrapPending_ || x_ >= cols_ - 1) {
            lastChar_ = *p;
            putChar(*p++, 1);
            continue;
        }
        // Cells from the cursor up to the last column take characters directly.
        Line& l = line(y_);
        // A row may hold fewer cells than the screen is wide; the writes below go through a raw
        // pointer and need them to exist.
        if (l.cells.size() < static_cast<std::size_t>(cols_)) l.cells.resize(static_cast<std::size_t>(cols_), Cell{});
        auto at = static_cast<std::size_t>(x_);
        if (l.cells[at].width == 0 && at > 0) l.cells[at - 1] = lostHalf;
        std::size_t room = static_cast<std::size_t>(cols_ - 1 - x_);
        auto* out = reinterpret_cast<unsigned char*>(l.cells.data() + at);
        std::size_t take = 0;
        for (; take < room && p + take < end && printable(p[take]); ++take, out += sizeof(Cell)) {
            std::uint64_t low = words[0] | p[take];
            std::memcpy(out, &low, 8);
            std::memcpy(out + 8, &words[1], 8);
        }
        // `print` is bypassed here, so the character that CSI b repeats is recorded by hand.
        // `take` is at least 1, as the outer loop has checked the first byte and there is room for
        // it.
        lastChar_ = p[take - 1];
        std::size_t after = at + take;
        if (after < l.cells.size() && l.cells[after].width == 0) l.cells[after] = lostHalf;
        x_ += static_cast<int>(take);
        p += take;
    }
    return p;
}

// An unfinished UTF-8 character takes precedence even over ESC and controls: `utf8Byte` closes it
// with a replacement and then calls back here with the same byte.
void Terminal::byteInGround(unsigned char b) {
    if (utf8Need_ > 0 || b >= 0x80) {
        utf8Byte(b);
        return;
    }
    if (b == 0x1B) {
        state_ = State::Escape;
        clearSequence();
    } else if (b < 0x20) {
        control(b);
    } else if (b != 0x7F) {
        print(b);
    }
}

void Terminal::utf8Byte(unsigned char b) {
    if (utf8Need_ > 0) {
        // The narrowed limits apply to the second byte alone; once it is accepted they widen to
        // the full 0x80 to 0xBF.
        if (b >= utf8Low_ && b <= utf8High_) {
            utf8Value_ = (utf8Value_ << 6) | (b & 0x3F);
            utf8Low_ = 0x80;
            utf8High_ = 0xBF;
            if (--utf8Need_ == 0 && utf8Value_ >= 0xA0) print(utf8Value_);
            return;
        }
        // An unfinished sequence is one replacement character; the byte starts afresh.
        utf8Need_ = 0;
        print(replacement);
        byteInGround(b);
        return;
    }
    utf8Low_ = 0x80;
    utf8High_ = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        utf8Need_ = 1;
        utf8Value_ = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        utf8Need_ = 2;
        utf8Value_ = b & 0x0F;
        if (b == 0xE0) utf8Low_ = 0xA0;
        if (b == 0xED) utf8High_ = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        utf8Need_ = 3;
        utf8Value_ = b & 0x07;
        if (b == 0xF0) utf8Low_ = 0x90;
        if (b == 0xF4) utf8High_ = 0x8F;
    } else {
        // Stray continuation bytes and impossible lead bytes give one replacement each, so raw
        // bytes 0x80 to 0x9F do not act as controls.
        print(replacement);
    }
}

// Has to run at each ESC that opens a sequence. `params_` keeps its old values, which is harmless
// because an entry is zeroed when its parameter begins and reads are bounded by the count.
void Terminal::clearSequence() {
    paramCount_ = 0;
    paramStarted_ = false;
    subParams_ = 0;
    private_ = 0;
    intermediate_ = 0;
    manyIntermediates_ = false;
}

void Terminal::control(unsigned char b) {
    switch (b) {
    case 0x07:
        if (events_.bell) events_.bell();
        break;
    case 0x08:
        // With a wrap pending the cursor counts as one past the last column, so stepping back just
        // cancels the wrap and `x_` stays.
        if (wrapPending_) wrapPending_ = false;
        else if (x_ > 0) --x_;
        break;
    case 0x09:
        tab(1);
        break;
    case 0x0A:
    case 0x0B:
    case 0x0C:
        wrapPending_ = false;
        lineFeed();
        break;
    case 0x0D:
        x_ = 0;
        wrapPending_ = false;
        break;
    case 0x0E:
        shifted_ = true;
        break;
    case 0x0F:
        shifted_ = false;
        break;
    default:
        break;
    }
}

void Terminal::escapeDispatch(unsigned char final) {
    if (manyIntermediates_) return;
    if (intermediate_ == '(' || intermediate_ == ')') {
        // Final "0" selects the graphics set; any other final turns it off for that slot.
        // `shifted_` decides which of the two slots is in use.
        bool graphics = final == '0';
        (intermediate_ == '(' ? g0Graphics_ : g1Graphics_) = graphics;
        return;
    }
    if (intermediate_ != 0) return;
    switch (final) {
    case '7': saveCursor(); break;
    case '8': restoreCursor(); break;
    case 'D': wrapPending_ = false; lineFeed(); break;
    case 'E': wrapPending_ = false; x_ = 0; lineFeed(); break;
    case 'M': wrapPending_ = false; reverseIndex(); break;
    case 'H': tabStops_[static_cast<std::size_t>(x_)] = true; break;
    case 'c': fullReset(); break;
    case '=': modes_.applicationKeypad = true; break;
    case '>': modes_.applicationKeypad = false; break;
    case 'P': case ']': case 'X': case '^': case '_':
        // Replaces the `Ground` that `feed` set just before. The overflow flag is cleared here as
        // well because a cancelled string does not pass through `stringEnd`.
        state_ = State::String;
        stringKind_ = final == ']' ? StringKind::Osc : StringKind::Other;
        string_.clear();
        stringOverflow_ = false;
        break;
    case '[': state_ = State::CsiEntry; break;
    default: break;
    }
}

// A missing parameter and a 0 both give the fallback. For CSI ;5H the parameters are 0 and 5, so
// the row falls back to 1, the column is 5, and the cursor goes to x 4, y 0.
int Terminal::param(int i, int fallback) const {
    if (i >= std::min(paramCount_ + (paramStarted_ ? 1 : 0), maxParams)) return fallback;
    int v = params_[static_cast<std::size_t>(i)];
    return v == 0 ? fallback : v;
}

// Marker and intermediate are settled before the final byte, and each case returns, so a sequence
// such as CSI ? J cannot be taken for the plain CSI J.
void Terminal::csiDispatch(unsigned char final) {
    if (manyIntermediates_) return;
    int count = std::min(paramCount_ + (paramStarted_ ? 1 : 0), maxParams);
    if (private_ == '?') {
        if (intermediate_ == 0 && (final == 'h' || final == 'l'))
            for (int i = 0; i < count; ++i) setDecMode(params_[static_cast<std::size_t>(i)], final == 'h');
        return;
    }
    if (private_ == '>') {
        if (final == 'c' && intermediate_ == 0 && param(0, 0) == 0) reply("\x1b[>1;10;0c");
        return;
    }
    if (private_ != 0) return;
    if (intermediate_ == '!') {
        if (final == 'p') softReset();
        return;
    }
    if (intermediate_ == ' ') {
        // The bound keeps the cast within the enumerators of `CursorShape`, 0 (`Default`) to 6
        // (`SteadyBar`).
        if (final == 'q' && param(0, 0) <= 6) modes_.cursorShape = static_cast<CursorShape>(param(0, 0));
        return;
    }
    if (intermediate_ != 0) return;
    int n = param(0, 1);
    switch (final) {
    case '@': insertCells(n); break;
    // Upward moves stop at the top margin unless the cursor is already above it. In origin mode
    // `moveTo` is given rows counted from `top_`: with `top_` 5, `y_` 7 and n 10 the row is 5,
    // passed as 0.
    case 'A': moveTo(x_, std::max(y_ < top_ ? 0 : top_, y_ - n) - (modes_.origin ? top_ : 0)); break;
    case 'B': moveTo(x_, std::min(y_ > bottom_ ? rows_ - 1 : bottom_, y_ + n) - (modes_.origin ? top_ : 0)); break;
    case 'C': moveTo(x_ + n, y_ - (modes_.origin ? top_ : 0)); break;
    // A pending wrap counts as one column further right, so n = 1 leaves the column unchanged, in
    // line with backspace.
    case 'D': moveTo(x_ - (wrapPending_ ? n - 1 : n), y_ - (modes_.origin ? top_ : 0)); break;
    case 'E': moveTo(0, std::min(y_ > bottom_ ? rows_ - 1 : bottom_, y_ + n) - (modes_.origin ? top_ : 0)); break;
    case 'F': moveTo(0, std::max(y_ < top_ ? 0 : top_, y_ - n) - (modes_.origin ? top_ : 0)); break;
    case 'G': case '`': moveTo(n - 1, y_ - (modes_.origin ? top_ : 0)); break;
    case 'd': moveTo(x_, n - 1); break;
    case 'H': case 'f': moveTo(param(1, 1) - 1, n - 1); break;
    case 'J': {
        int mode = param(0, 0);
        wrapPending_ = false;
        if (mode == 0) {
            eraseCells(y_, x_, cols_);
            eraseRows(y_ + 1, rows_);
        } else if (mode == 1) {
            eraseRows(0, y_);
            // The end column is exclusive; the + 1 includes the cell under the cursor.
            eraseCells(y_, 0, x_ + 1);
        } else if (mode == 2) {
            eraseRows(0, rows_);
        } else if (mode == 3) {
            // Counting the rows as dropped before clearing them keeps `topRow` and the numbers of
            // the screen's rows: 100 dropped and 50 held becomes 150 and 0, still 150.
            dropped_ += static_cast<long>(history_.size());
            history_.clear();
        }
        break;
    }
    case 'K': {
        int mode = param(0, 0);
        wrapPending_ = false;
        if (mode == 0) eraseCells(y_, x_, cols_);
        else if (mode == 1) eraseCells(y_, 0, x_ + 1);
        else if (mode == 2) eraseCells(y_, 0, cols_);
        break;
    }
    case 'X': wrapPending_ = false; eraseCells(y_, x_, x_ + n); break;
    case 'P': deleteCells(n); break;
    case 'L': insertLines(n); break;
    case 'M': deleteLines(n); break;
    case 'S': scrollUp(n); break;
    case 'T': scrollDown(n); break;
    case 'r': setScrollRegion(n - 1, param(1, rows_) - 1); break;
    // `lastChar_` is 0 when there is nothing to repeat. The count is capped at one screenful, so a
    // request for 65535 on an 80 by 24 screen prints 1920.
    case 'b':
        if (lastChar_ != 0)
            for (int i = 0; i < std::min(n, cols_ * rows_); ++i) print(lastChar_);
        break;
    case 'g': {
        int mode = param(0, 0);
        if (mode == 0) tabStops_[static_cast<std::size_t>(x_)] = false;
        else if (mode == 3) std::fill(tabStops_.begin(), tabStops_.end(), false);
        break;
    }
    case 'h': case 'l':
        for (int i = 0; i < count; ++i)
            if (params_[static_cast<std::size_t>(i)] == 4) modes_.insert = final == 'h';
        break;
    case 'm': selectGraphicRendition(); break;
    case 'c':
        if (param(0, 0) == 0) reply("\x1b[?62;22c");
        break;
    case 'n':
        if (param(0, 0) == 5) {
            reply("\x1b[0n");
        } else if (param(0, 0) == 6) {
            // Reports count from 1, and in origin mode from the top margin: `y_` 6 with `top_` 4
            // is reported as row 3.
            int row = y_ + 1 - (modes_.origin ? top_ : 0);
            reply("\x1b[" + std::to_string(row) + ';' + std::to_string(x_ + 1) + 'R');
        }
        break;
    default: break;
    }
}

const unsigned char* Terminal::stringBytes(const unsigned char* p, const unsigned char* end) {
    const unsigned char* q = p;
    while (q < end && *q != 0x07 && *q != 0x18 && *q != 0x1A && *q != 0x1B) ++q;
    // Strings other than OSC are scanned for their end but not stored.
    if (stringKind_ == StringKind::Osc && !stringOverflow_) {
        auto n = static_cast<std::size_t>(q - p);
        // Checked before appending, so the kept text cannot exceed the limit however the string is
        // split between feeds. The swap frees the storage at once; the flag makes `stringEnd` drop
        // the string.
        if (string_.size() + n > maxStringBytes) {
            stringOverflow_ = true;
            std::string().swap(string_);
        } else {
            string_.append(reinterpret_cast<const char*>(p), n);
        }
    }
    return q;
}

void Terminal::stringEnd(bool withBel) {
    if (stringKind_ == StringKind::Osc && !stringOverflow_) {
        std::string_view text = string_;
        int number = -1;
        auto [after, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // The number must be followed by ";" or the end of the text: "0;abc" gives 0 and "abc",
        // "104" gives an empty payload, and "12x" is dropped.
        bool whole = error == std::errc{} && (after == text.data() + text.size() || *after == ';');
        // `from_chars` accepts a minus sign, hence the test for negative numbers.
        if (whole && number >= 0) {
            std::string_view payload = text.substr(static_cast<std::size_t>(after - text.data()));
            if (!payload.empty()) payload.remove_prefix(1);
            // The payload is a view into `string_`, which is emptied right after, so a hook must
            // copy what it wants to keep.
            oscDispatch(number, payload, withBel);
        }
    }
    // A long string's storage is not kept for the next one.
    if (string_.capacity() > 4096) std::string().swap(string_);
    else string_.clear();
    stringOverflow_ = false;
}

void Terminal::oscDispatch(int number, std::string_view payload, bool withBel) {
    // A hook runs ahead of the built-in handling and does not replace it.
    if (auto hook = events_.osc.find(number); hook != events_.osc.end() && hook->second) hook->second(payload);
    switch (number) {
    case 0:
    case 2: {
        std::string title;
        // Control bytes are left out of the title. The cast matters where `char` is signed: UTF-8
        // bytes would otherwise compare as negative and be lost.
        for (char c : payload)
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) title += c;
        title_ = std::move(title);
        if (events_.title) events_.title(title_);
        break;
    }
    case 7:
        if (events_.directory) events_.directory(std::string(payload));
        break;
    case 8: {
        // Splits at the first semicolon, so the address may contain more of them. Without one the
        // command is ignored and the current link stays.
        auto semicolon = payload.find(';');
        if (semicolon != std::string_view::npos) setLink(payload.substr(0, semicolon), payload.substr(semicolon + 1));
        break;
    }
    case 52: {
        auto semicolon = payload.find(';');
        if (semicolon == std::string_view::npos) break;
        std::string_view data = payload.substr(semicolon + 1);
        // "?" asks to read the clipboard: never answered, or any program could read it.
        if (data == "?" || !events_.clipboard) break;
        // For "c;aGk=" the event gets "c" and "hi"; data that does not decode raises no event.
        if (auto bytes = Base64::decoded(data)) events_.clipboard(std::string(payload.substr(0, semicolon)), *bytes);
        break;
    }
    case 10:
        if (payload == "?") reportColour(10, colours_.foreground, withBel);
        break;
    case 11:
        if (payload == "?") reportColour(11, colours_.background, withBel);
        break;
    case 12:
        if (payload == "?") reportColour(12, colours_.cursor, withBel);
        break;
    default:
        break;
    }
}

void Terminal::setLink(std::string_view, std::string_view address) {
    if (address.empty()) {
        attr_.setLink(0);
        return;
    }
    // Just the latest address is compared, which saves a search: writing A, A, B, A yields ids 1,
    // 1, 2, 3. Ids are positions plus one, as 0 means no link.
    if (!links_.empty() && links_.back() == address) {
        attr_.setLink(static_cast<int>(links_.size()));
        return;
    }
    // Clearing the link keeps later text from carrying the previous address when there is no room
    // for the new one.
    if (links_.size() >= maxLinks || linkBytes_ + address.size() > maxLinkBytes) {
        attr_.setLink(0);
        return;
    }
    links_.emplace_back(address);
    linkBytes_ += address.size();
    attr_.setLink(static_cast<int>(links_.size()));
}

void Terminal::reportColour(int number, const Rgb& colour, bool withBel) {
    char text[64];
    // Multiplying by 257 spreads 8 bits over 16, so 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
    // The answer ends the way the query did, with BEL or ESC \.
    std::snprintf(text, sizeof text, "\x1b]%d;rgb:%04x/%04x/%04x%s", number, colour.r * 257, colour.g * 257,
                  colour.b * 257, withBel ? "\a" : "\x1b\\");
    reply(text);
}

void Terminal::reply(std::string_view bytes) {
    if (events_.reply) events_.reply(bytes);
}

void Terminal::setDecMode(int mode, bool on) {
    // The tracking modes share one field: the last one set wins, and resetting any of them turns
    // tracking off.
    auto mouse = [&](MouseTracking m) { modes_.mouse = on ? m : MouseTracking::Off; };
    switch (mode) {
    case 1: modes_.applicationCursor = on; break;
    // The mode is set before the move so that 0, 0 is taken under the new origin.
    case 6: modes_.origin = on; moveTo(0, 0); break;
    case 7: modes_.autowrap = on; if (!on) wrapPending_ = false; break;
    case 9: mouse(MouseTracking::Press); break;
    case 25: modes_.cursorVisible = on; break;
    case 47: case 1047: switchScreen(on, false); break;
    case 1049: switchScreen(on, true); break;
    case 1000: mouse(MouseTracking::PressRelease); break;
    case 1002: mouse(MouseTracking::ButtonMotion); break;
    case 1003: mouse(MouseTracking::AnyMotion); break;
    case 1006: modes_.sgrMouse = on; break;
    case 2004: modes_.bracketedPaste = on; break;
    default: break;
    }
}

void Terminal::selectGraphicRendition() {
    int count = std::min(paramCount_ + (paramStarted_ ? 1 : 0), maxParams);
    if (count == 0) {
        attr_ = CellAttr{};
        return;
    }
    auto at = [&](int i) { return params_[static_cast<std::size_t>(i)]; };
    // The bound comes first because a shift by 32 would be undefined.
    auto isSub = [&](int i) { return i < maxParams && (subParams_ & (1u << i)) != 0; };
    auto byte = [](int v) { return std::clamp(v, 0, 255); };
    int i = 0;
    while (i < count) {
        int p = at(i);
        // Sub-parameters are grouped with their parameter even when it is unknown, so they are not
        // read as codes of their own: the 3 in 4:3 does not turn on italic.
        int next = i + 1;
        while (next < count && isSub(next)) ++next;  // the sub-parameters of p
        int subs = next - i - 1;
        switch (p) {
        case 0: attr_ = CellAttr{}; break;
        case 1: attr_.flags |= Bold; break;
        case 2: attr_.flags |= Dim; break;
        case 3: attr_.flags |= Italic; break;
        // 4:0 turns underline off; other styles, such as 4:3, become the plain underline.
        case 4:
            if (subs > 0 && at(i + 1) == 0) attr_.flags &= static_cast<std::uint8_t>(~Underline);
            else attr_.flags |= Underline;
            break;
        case 5: case 6: attr_.flags |= Blink; break;
        case 7: attr_.flags |= Inverse; break;
        case 8: attr_.flags |= Hidden; break;
        case 9: attr_.flags |= Strikethrough; break;
        case 21: attr_.flags |= Underline; break;
        // Bold and dim share this one code for switching off.
        case 22: attr_.flags &= static_cast<std::uint8_t>(~(Bold | Dim)); break;
        case 23: attr_.flags &= static_cast<std::uint8_t>(~Italic); break;
        case 24: attr_.flags &= static_cast<std::uint8_t>(~Underline); break;
        case 25: attr_.flags &= static_cast<std::uint8_t>(~Blink); break;
        case 27: attr_.flags &= static_cast<std::uint8_t>(~Inverse); break;
        case 28: attr_.flags &= static_cast<std::uint8_t>(~Hidden); break;
        case 29: attr_.flags &= static_cast<std::uint8_t>(~Strikethrough); break;
        case 39: attr_.fg = Colour{}; break;
        case 49: attr_.bg = Colour{}; break;
        case 38: case 48: {
            Colour c;
            bool got = false;
            if (subs > 0) {
                // 38:5:n, 38:2:r:g:b or 38:2:space:r:g:b
                if (at(i + 1) == 5 && subs >= 2) {
                    c = Colour::palette(byte(at(i + 2)));
                    got = true;
                } else if (at(i + 1) == 2 && subs >= 4) {
                    // Five or more sub-parameters mean a colour space precedes the red value:
                    // 38:2:255:128:0 has four and starts at i + 2, 38:2::255:128:0 has five and
                    // starts at i + 3.
                    int first = subs >= 5 ? i + 3 : i + 2;
                    c = Colour::rgb(byte(at(first)), byte(at(first + 1)), byte(at(first + 2)));
                    got = true;
                }
            } else if (next < count && at(next) == 5 && next + 1 < count) {
                c = Colour::palette(byte(at(next + 1)));
                got = true;
                // `next` stands on the 5, so this steps over it and the index; in 38;5;196;1 the 1
                // is then read as bold.
                next += 2;
            } else if (next < count && at(next) == 2 && next + 3 < count) {
                c = Colour::rgb(byte(at(next + 1)), byte(at(next + 2)), byte(at(next + 3)));
                got = true;
                next += 4;
            } else {
                // How many values belong to a cut or unknown form cannot be told, so the rest is
                // skipped; otherwise the 5 of a bare 38;5 would turn on blink.
                next = count;
            }
            if (got) (p == 38 ? attr_.fg : attr_.bg) = c;
            break;
        }
        default:
            // The bright ranges map to palette entries 8 to 15: 91 gives 91 - 90 + 8 = 9.
            if (p >= 30 && p <= 37) attr_.fg = Colour::palette(p - 30);
            else if (p >= 40 && p <= 47) attr_.bg = Colour::palette(p - 40);
            else if (p >= 90 && p <= 97) attr_.fg = Colour::palette(p - 90 + 8);
            else if (p >= 100 && p <= 107) attr_.bg = Colour::palette(p - 100 + 8);
            break;
        }
        i = next;
    }
}

}  // namespace Term
