// Resizing a mirror: no reflow, lines keep their cells, the cursor stays on the screen.

#include "TermCore/Screen/ScreenMirror.hpp"

#include <gtest/gtest.h>

namespace resizeTest {
namespace {

using Term::ScreenMirror;

TEST(MirrorResize, RowsAboveTheCursorGoToTheScrollback) {
    ScreenMirror mirror(20, 6, 100);
    mirror.feed("1\r\n2\r\n3\r\n4\r\n5\r\n6");
    mirror.resize(20, 3);
    EXPECT_EQ(mirror.terminal().historySize(), 3u);
    EXPECT_EQ(mirror.text(0), "4\n5\n6");
    EXPECT_EQ(mirror.text(100), "1\n2\n3\n4\n5\n6");
    EXPECT_EQ(mirror.terminal().cursorRow(), 2);

    // With the cursor near the top, the rows below it go.
    ScreenMirror top(20, 6, 100);
    top.feed("1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[2;1H");
    top.resize(20, 3);
    EXPECT_EQ(top.terminal().historySize(), 0u);
    EXPECT_EQ(top.text(100), "1\n2\n3");
    EXPECT_EQ(top.terminal().cursorRow(), 1);

    // Growing adds blank rows at the bottom.
    top.resize(20, 5);
    EXPECT_EQ(top.text(100), "1\n2\n3");
    EXPECT_EQ(top.replay(ScreenMirror::Lines{0}), "\x1b[0m\x1b[H\x1b[2J\x1b[3J1\r\n2\r\n3\x1b[2;1H");
}

TEST(MirrorResize, LinesKeepTheirCellsWhenNarrowed) {
    ScreenMirror mirror(20, 3, 100);
    mirror.feed("abcdefghijklmnop\r\n\xe6\xbc\xa2\xe5\xad\x97\xe3\x83\x86");
    mirror.resize(5, 3);
    EXPECT_EQ(mirror.text(0), "abcde\n\xe6\xbc\xa2\xe5\xad\x97");
    EXPECT_EQ(mirror.terminal().cursorColumn(), 4);
    // The wide character cut by the edge is not written: it would wrap.
    EXPECT_EQ(mirror.replay(ScreenMirror::Lines{0}),
              "\x1b[0m\x1b[H\x1b[2J\x1b[3Jabcde\r\n\xe6\xbc\xa2\xe5\xad\x97\x1b[2;5H");
    mirror.resize(20, 3);
    EXPECT_EQ(mirror.text(0), "abcdefghijklmnop\n\xe6\xbc\xa2\xe5\xad\x97\xe3\x83\x86");
}

TEST(MirrorResize, TheAlternateScreenKeepsNoScrollback) {
    ScreenMirror mirror(20, 4, 100);
    mirror.feed("main1\r\nmain2\r\nmain3\r\nmain4\x1b[?1049h\x1b[4;1Halt");
    mirror.resize(20, 2);
    EXPECT_EQ(mirror.text(100), "\nalt");
    mirror.feed("\x1b[?1049l");
    EXPECT_EQ(mirror.terminal().cursorRow(), 1);
    EXPECT_EQ(mirror.text(100), "main1\nmain2\nmain3\nmain4");
    EXPECT_EQ(mirror.terminal().historySize(), 2u);
}

}  // namespace
}  // namespace resizeTest
