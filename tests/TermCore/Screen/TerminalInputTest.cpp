// The engine's parser on awkward input: sequences it does not know, strings, aborted
// sequences, broken UTF-8, huge parameters and random bytes.

#include "TermCore/Screen/ScreenMirror.hpp"

#include <gtest/gtest.h>

#include <random>

namespace terminalInputTest {
namespace {

using Term::ScreenMirror;

// Text of the screen and its scrollback after one feed, without trailing blanks.
std::string textAfter(const std::string& bytes, int cols = 20, int rows = 4) {
    ScreenMirror mirror(cols, rows, 100);
    mirror.feed(bytes);
    return mirror.text(100);
}

TEST(TerminalInput, WhatItDoesNotShowLeavesNoTrace) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // Each row puts visible text around the input, so both swallowed text and leaked bytes would
    // show. In "an ESC inside a string" the ESC is not followed by a backslash, so it cuts the
    // title off and the move to column 5 takes effect, leaving four blanks before "x". In
    // "controls inside a sequence act" the carriage return runs at once, then the sequence
    // completes and moves two cells right from column 0, so "c" lands after "ab".
    const Case cases[] = {
        {"queries are consumed", "a\x1b[5n\x1b[6n\x1b[c\x1b[>cb", "ab"},
        {"private SGR-like sequences set nothing", "\x1b[>4;1ma\x1b[=5mb", "ab"},
        {"unknown escapes", "a\x1b#8\x1bZ\x1b=\x1b>\x1b%Gb", "ab"},
        {"unknown sequences with intermediates", "a\x1b[ q\x1b[2 q\x1b[\"pb", "ab"},
        {"title ended by BEL", "\x1b]0;title\x07" "a", "a"},
        {"title ended by ST", "\x1b]2;title\x1b\\a", "a"},
        {"DCS", "\x1bP1$r0m\x1b\\a", "a"},
        {"APC, PM and SOS", "\x1b_apc\x1b\\a\x1b^pm\x07" "b\x1bXsos\x1b\\c", "abc"},
        {"an ESC inside a string starts a sequence", "\x1b]0;t\x1b[1;5Hx", "    x"},
        {"CAN aborts a control sequence", "\x1b[31\x18x", "x"},
        {"SUB aborts a string", "\x1b]0;never\x1ay", "y"},
        {"controls inside a sequence act", "ab\x1b[\r2Cc", "abc"},
        {"DEL is ignored", "a\x7f" "b", "ab"},
        {"C1 code points are not printed", "a\xc2\x85\xc2\x9b" "b", "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(textAfter(c.bytes), c.text) << c.name;

    // Plain text cannot show a colour, so the replay is checked: there is no style before "x",
    // which means the aborted 31 was not applied.
    ScreenMirror colour(20, 4, 100);
    colour.feed("\x1b[31\x18x");
    EXPECT_EQ(colour.replay(ScreenMirror::Lines{0}), "\x1b[0m\x1b[H\x1b[2J\x1b[3Jx\x1b[1;2H");
}

TEST(TerminalInput, BrokenUtf8BecomesReplacementCharacters) {
    // U+FFFD, the replacement character, in UTF-8.
    const std::string r = "\xef\xbf\xbd";
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // The count of replacements matters. A valid start that breaks off, such as E2 82, gives one
    // for both bytes. In ED A0 80 the second byte is already not allowed after ED, so each of the
    // three bytes is replaced on its own; F4 90 80 80 gives four the same way.
    const Case cases[] = {
        {"a stray byte", "a\xff" "b", "a" + r + "b"},
        {"a lone continuation byte", "a\x80" "b", "a" + r + "b"},
        {"an unfinished sequence before ASCII", "\xe2\x82" "a", r + "a"},
        {"an unfinished sequence before ESC", "\xe2\x82\x1b[1mx", r + "x"},
        {"an overlong form", "\xc0\xaf", r + r},
        {"a surrogate", "\xed\xa0\x80", r + r + r},
        {"above U+10FFFF", "\xf4\x90\x80\x80", r + r + r + r},
        {"a good sequence", "\xe2\x82\xac", "\xe2\x82\xac"},
    };
    for (const Case& c : cases) EXPECT_EQ(textAfter(c.bytes), c.text) << c.name;
}

TEST(TerminalInput, ParametersAreClampedAndColonFormsRead) {
    ScreenMirror mirror(20, 4, 100);
    // Numbers too long for an integer must not wrap around: the cursor stops at the last row and
    // column, 3 and 19 counted from 0.
    mirror.feed("\x1b[99999999999999999999;99999999999999H");
    EXPECT_EQ(mirror.terminal().cursorRow(), 3);
    EXPECT_EQ(mirror.terminal().cursorColumn(), 19);
    // Moves, inserts, deletes, scrolls and erases with huge counts, starting from the top left;
    // the cursor must still be on the first row afterwards.
    mirror.feed("\x1b[H\x1b[99999999A\x1b[99999999D\x1b[99999999@\x1b[99999999P\x1b[99999999L\x1b[99999999M"
                "\x1b[99999999S\x1b[99999999T\x1b[99999999X");
    EXPECT_EQ(mirror.terminal().cursorRow(), 0);
    mirror.feed("x\x1b[99999999b");
    // A repeat covers the screen at most once: 80 more after the first.
    const std::string row(20, 'x');
    // 81 characters fill four rows of 20 and one cell of a fifth, so the first full row has
    // scrolled off.
    EXPECT_EQ(mirror.text(0), row + "\n" + row + "\n" + row + "\nx");
    EXPECT_EQ(mirror.terminal().historySize(), 5u) << "four blank rows scrolled up, then one of the repeat's";

    struct Case {
        const char* bytes;
        std::string replay;
    };
    // Colons work with and without the empty colour space field. Underline style 3 is kept as a
    // plain underline and 4:0 turns it off. A component of 300 becomes 255, and 38;5 without an
    // index changes nothing.
    const Case colours[] = {
        {"\x1b[38:2::1:2:3mx", "\x1b[0;38;2;1;2;3mx"},
        {"\x1b[38:2:1:2:3mx", "\x1b[0;38;2;1;2;3mx"},
        {"\x1b[48:5:200mx", "\x1b[0;48;5;200mx"},
        {"\x1b[4:3mx", "\x1b[0;4mx"},
        {"\x1b[4mx\x1b[4:0my", "\x1b[0;4mx\x1b[0my"},
        {"\x1b[38;2;300;1;2mx", "\x1b[0;38;2;255;1;2mx"},
        {"\x1b[38;5mx\x1b[1my", "x\x1b[0;1my"},
    };
    for (const Case& c : colours) {
        ScreenMirror m(20, 4, 100);
        m.feed(c.bytes);
        // Skips the 15 bytes each replay opens with and compares only as much as expected, so the
        // closing reset and the cursor position do not matter here.
        EXPECT_EQ(m.replay(ScreenMirror::Lines{0}).substr(15, c.replay.size()), c.replay) << c.bytes;
    }
}

// Every cell row keeps wide characters whole and the cursor stays on the screen.
void expectSound(const Term::Terminal& t) {
    ASSERT_GE(t.cursorColumn(), 0);
    ASSERT_LT(t.cursorColumn(), t.cols());
    ASSERT_GE(t.cursorRow(), 0);
    ASSERT_LT(t.cursorRow(), t.rows());
    for (long r = t.firstRow(); r < t.topRow() + t.rows(); ++r) {
        // Starting at 1 makes a row that begins with the second half of a wide character fail.
        int previousWidth = 1;
        bool held = t.forEachCell(r, [&](const Term::CellView& v) {
            // A cell of width 0 must follow one of width 2, and nothing else may follow such a
            // cell.
            if (v.width == 0) EXPECT_EQ(previousWidth, 2) << "row " << r;
            else EXPECT_NE(previousWidth, 2) << "row " << r;
            previousWidth = v.width;
        });
        ASSERT_TRUE(held);
    }
}

TEST(TerminalInput, RandomBytesCutAnywhereLeaveASoundScreen) {
    // A fixed seed, so a failing round can be run again with the same bytes.
    std::mt19937 random(20261217);
    // Mostly the characters that escape sequences are built from, so random picks often form real
    // commands.
    const std::string alphabet = "\x1b[;?:0123456789mHJKABCDLPM@Xbhlrdg\r\n\t\b\x0e\x0f()]\x07\\ x";
    // Units that single picks would rarely form: a wide character, a combining mark, broken UTF-8,
    // the alternate screen, a scroll region, and origin, insert and wrap modes.
    const std::vector<std::string> pieces = {"\xe6\xbc\xa2", "\xcc\x81", "\xe2\x82", "\xff", "\x1b[?1049h",
                                             "\x1b[?1049l", "\x1b[3;5r", "\x1b[?6h", "\x1b[4h", "\x1b[?7l"};
    for (int round = 0; round < 20; ++round) {
        // Sizes go down to a single column, where a wide character has no room.
        ScreenMirror mirror(1 + static_cast<int>(random() % 30), 1 + static_cast<int>(random() % 10), 50);
        std::string bytes;
        for (int i = 0; i < 20000; ++i) {
            unsigned pick = random() % 10;
            if (pick < 6) bytes += alphabet[random() % alphabet.size()];
            else if (pick < 8) bytes += pieces[random() % pieces.size()];
            else bytes += static_cast<char>(random() % 256);
        }
        std::size_t at = 0;
        while (at < bytes.size()) {
            // Pieces of 1 to 64 bytes cut sequences and characters at any point; `substr` shortens
            // the last one.
            std::size_t n = 1 + random() % 64;
            mirror.feed(std::string_view(bytes).substr(at, n));
            at += n;
            if (random() % 50 == 0) mirror.resize(1 + static_cast<int>(random() % 30), 1 + static_cast<int>(random() % 10));
        }
        expectSound(mirror.terminal());
        // Takes the size after the last resize, since a replay is meant for a screen of the same
        // size.
        ScreenMirror fresh(mirror.terminal().cols(), mirror.terminal().rows(), 50);
        fresh.feed(mirror.replay(ScreenMirror::Lines{50}));
        expectSound(fresh.terminal());
        EXPECT_EQ(fresh.text(0), mirror.text(0)) << "round " << round;
        // Ends at the first bad round. An ASSERT inside `expectSound` leaves only that function,
        // so the loop has to check for itself.
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace terminalInputTest
