// The mirror's replay, its SGR mouse scan and its plain text.

#include "OracleFixtures.hpp"
#include "ScreenGrid.hpp"
#include "TmuxPane.hpp"

#include "TermCore/Screen/ScreenMirror.hpp"

#include <gtest/gtest.h>

namespace screenMirrorTest {
namespace {

using Term::ScreenMirror;
using Lines = ScreenMirror::Lines;

// Fifteen bytes that reset the attributes, home the cursor and erase the screen and the
// scrollback, so the rest of a replay does not depend on what the receiving terminal showed
// before.
const std::string opening = "\x1b[0m\x1b[H\x1b[2J\x1b[3J";

// The mirror keeps up to 10000 rows of scrollback, more than the default of 2000 asked for here,
// so `lines` is what bounds the replay.
std::string replayAfter(const std::string& bytes, int lines = 2000, int cols = 20, int rows = 4) {
    ScreenMirror mirror(cols, rows, 10000);
    mirror.feed(bytes);
    return mirror.replay(Lines{lines});
}

TEST(ScreenMirrorReplay, GoldenReplays) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string replay;
    };
    // Besides the text, these rows pin down what a replay leaves out and in which order it writes.
    // The unstyled and the underlined blanks after "d" are not written, yet the cursor still
    // returns to column 6, one past the five cells fed. On the alternate screen the rows of the
    // primary one are absent. Modes come after the cursor position in a fixed order: 1006 is fed
    // before 1002 but replayed after it, and it is left out when no mouse tracking is on.
    const Case cases[] = {
        {"fresh", "", opening + "\x1b[1;1H"},
        {"alternate screen takes no scrollback", "old\r\nrows\r\n\r\n\r\n\r\n\x1b[?1049h\x1b[Hnew",
         opening + "\x1b[?1049h\x1b[H\x1b[2J" + "new\x1b[1;4H"},
        {"trailing palette, RGB and inverse spaces are written, plain and underlined ones not",
         "a\x1b[41m  \x1b[0m\r\nb\x1b[48;2;1;2;3m \x1b[0m\r\nc\x1b[7m \x1b[0m\r\nd  \x1b[4m  \x1b[0m",
         opening + "a\x1b[0;41m  \x1b[0m\r\nb\x1b[0;48;2;1;2;3m \x1b[0m\r\nc\x1b[0;7m \x1b[0m\r\nd\x1b[4;6H"},
        {"a wide character is written once", "\xe6\xbc\xa2x", opening + "\xe6\xbc\xa2x\x1b[1;4H"},
        {"a run reaching the row's end is closed before the next row",
         "\x1b[1;31mab\r\ncd\x1b[0m", opening + "\x1b[0;1;31mab\x1b[0m\r\n\x1b[0;1;31mcd\x1b[0m\x1b[2;3H"},
        {"styles in their order", "\x1b[9;8;7;5;4;3;2;1;38;5;208;48;5;17mx",
         opening + "\x1b[0;1;2;3;4;5;7;8;9;38;5;208;48;5;17mx\x1b[0m\x1b[1;2H"},
        {"modes", "\x1b[?1h\x1b[?2004h\x1b[?1006h\x1b[?1002h", opening + "\x1b[1;1H\x1b[?1h\x1b[?2004h\x1b[?1002h\x1b[?1006h"},
        {"mouse off adds nothing for SGR", "\x1b[?1006h", opening + "\x1b[1;1H"},
        {"any motion", "\x1b[?1003h", opening + "\x1b[1;1H\x1b[?1003h"},
        {"press and release", "\x1b[?1000h", opening + "\x1b[1;1H\x1b[?1000h"},
    };
    for (const Case& c : cases) EXPECT_EQ(replayAfter(c.bytes), c.replay) << c.name;
}

TEST(ScreenMirrorReplay, SgrSequencesAndColourParameters) {
    // The sequence starts with 0, so it states the whole style and does not add to the one before
    // it; an empty attribute is the reset alone.
    Term::CellAttr boldRed;
    boldRed.flags = Term::Bold;
    boldRed.fg = Term::Colour::palette(1);
    EXPECT_EQ(ScreenMirror::sgrSequence(boldRed), "\x1b[0;1;31m");
    EXPECT_EQ(ScreenMirror::sgrSequence({}), "\x1b[0m");
    // Index 208 has no short code, so it needs the 48;5;n form.
    Term::CellAttr orangeBackground;
    orangeBackground.bg = Term::Colour::palette(208);
    EXPECT_EQ(ScreenMirror::sgrSequence(orangeBackground), "\x1b[0;48;5;208m");

    struct Case {
        Term::Colour colour;
        int base;
        std::vector<int> parameters;
    };
    // The base is 30 for a foreground and 40 for a background. Indices 0 to 7 are added to it (40
    // + 7 = 47), and 8 to 15 use the bright range 60 higher (40 + 60 + 7 = 107). From 16 on the
    // parameters are base + 8, 5 and the index, RGB takes base + 8, 2 and the three components,
    // and the default colour has no parameters.
    const Case cases[] = {
        {Term::Colour::palette(0), 30, {30}},        {Term::Colour::palette(7), 40, {47}},
        {Term::Colour::palette(8), 30, {90}},        {Term::Colour::palette(15), 40, {107}},
        {Term::Colour::palette(16), 30, {38, 5, 16}}, {Term::Colour::palette(255), 40, {48, 5, 255}},
        {Term::Colour::rgb(1, 2, 3), 30, {38, 2, 1, 2, 3}}, {Term::Colour{}, 40, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ScreenMirror::colourParameters(c.colour, c.base), c.parameters);
}

TEST(ScreenMirrorReplay, SgrMouseFollowsTheLastExactSwitchOfAChunk) {
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        bool sgrMouse;
    };
    // The flag comes from finding the exact switch within one chunk. The last switch found wins,
    // and a chunk without one leaves the flag as earlier chunks set it.
    const Case cases[] = {
        {"on then off in one chunk", {"\x1b[?1006h x \x1b[?1006l"}, false},
        {"off then on in one chunk", {"\x1b[?1006l x \x1b[?1006h"}, true},
        {"a chunk without ESC changes nothing", {"\x1b[?1006h", "plain text"}, true},
        {"a chunk with other sequences changes nothing", {"\x1b[?1006h", "\x1b[1m"}, true},
        {"a switch split across chunks is not seen", {"\x1b[?10", "06h"}, false},
        {"a switch joined with other modes is not seen", {"\x1b[?1000;1006h"}, false},
        {"off in a later chunk", {"\x1b[?1006h", "\x1b[?1006l"}, false},
    };
    for (const Case& c : cases) {
        ScreenMirror mirror(20, 4, 100);
        // The chunks must be fed separately: joined together, "\x1b[?10" and "06h" would form the
        // exact switch that the split case expects to be missed.
        for (const auto& chunk : c.chunks) mirror.feed(chunk);
        EXPECT_EQ(mirror.sgrMouse(), c.sgrMouse) << c.name;
    }
    ScreenMirror mirror(20, 4, 100);
    // The SGR flag outlives the tracking mode. It is set while no tracking is on, shows up in the
    // replay once 1002 is on, and after 1002 goes off the replay ends at the cursor position
    // again.
    mirror.feed("\x1b[?1006h");
    mirror.feed("\x1b[?1002h");
    EXPECT_TRUE(mirror.replay(Lines{0}).ends_with("\x1b[?1002h\x1b[?1006h"));
    mirror.feed("\x1b[?1002l");
    EXPECT_TRUE(mirror.replay(Lines{0}).ends_with("\x1b[1;1H"));
}

TEST(ScreenMirrorReplay, ABudgetPicksTheLargestReplayThatFits) {
    ScreenMirror mirror(20, 4, 10000);
    // With about 3000 rows, the replays of everything, of 2000 rows and of 1000 rows all differ,
    // so each equality below tells which one was picked.
    mirror.feed(numberedLines(3000) + "$ ");
    std::string all = mirror.replay(Lines{10000});
    // The budget is inclusive: a replay of exactly that many bytes still fits.
    EXPECT_EQ(mirror.replay(ScreenMirror::MaxBytes{all.size()}), all);
    std::string of2000 = mirror.replay(Lines{2000});
    // One byte too few does not trim a single row; the choice falls to the 2000-row replay.
    EXPECT_EQ(mirror.replay(ScreenMirror::MaxBytes{all.size() - 1}), of2000);
    std::string of1000 = mirror.replay(Lines{1000});
    EXPECT_EQ(mirror.replay(ScreenMirror::MaxBytes{of1000.size()}), of1000);
    // Even the 1000-row replay is too long: the one without scrollback, over budget.
    std::string screenOnly = mirror.replay(Lines{0});
    // Ten bytes are fewer than the opening alone takes, so the budget is a preference and not a
    // hard cap: a caller can get more bytes than it asked for.
    EXPECT_EQ(mirror.replay(ScreenMirror::MaxBytes{10}), screenOnly);
    EXPECT_GT(screenOnly.size(), 10u);
}

TEST(ScreenMirrorText, RowsUpToTheLastNonBlankOne) {
    ScreenMirror mirror(20, 5, 100);
    // Seven rows on a five-row screen: "one" and "two" go to the scrollback, and the empty row
    // after the last line break stays on the screen. That row and the blanks after "six",
    // underlined ones included, are missing from the text.
    mirror.feed("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix  \x1b[4m  \x1b[0m\r\n");
    EXPECT_EQ(mirror.text(0), "three\nfour\nfive\nsix");
    // A negative count of scrollback rows is taken as zero.
    EXPECT_EQ(mirror.text(-5), mirror.text(0));
    EXPECT_EQ(mirror.text(1), "two\nthree\nfour\nfive\nsix");
    // Asking for more scrollback than exists gives what there is.
    EXPECT_EQ(mirror.text(200), "one\ntwo\nthree\nfour\nfive\nsix");
    // The alternate screen has no scrollback to add. Blank rows above the last text are kept, so
    // row 2, column 3 gives an empty line and two leading spaces.
    mirror.feed("\x1b[?1049h\x1b[2;3Halt");
    EXPECT_EQ(mirror.text(200), "\n  alt");
}

// A replay rebuilds the same screen, scrollback, cursor and modes in a fresh mirror and in
// a tmux pane of the same size.
class ReplayRebuilds : public ::testing::TestWithParam<OracleFixture> {};

TEST_P(ReplayRebuilds, AFreshMirrorAndATmuxPane) {
    const OracleFixture& f = GetParam();
    ScreenMirror mirror(f.cols, f.rows, 10000);
    mirror.feed(f.bytes);
    // As many rows as the mirror can hold, so the replay leaves out no scrollback.
    std::string replay = mirror.replay(Lines{10000});
    const Term::Terminal& t = mirror.terminal();

    ScreenMirror fresh(f.cols, f.rows, 10000);
    fresh.feed(replay);
    EXPECT_EQ(fresh.text(10000), mirror.text(10000));
    EXPECT_EQ(fresh.terminal().cursorRow(), t.cursorRow());
    EXPECT_EQ(fresh.terminal().cursorColumn(), t.cursorColumn());
    EXPECT_EQ(fresh.terminal().modes().applicationCursor, t.modes().applicationCursor);
    EXPECT_EQ(fresh.terminal().modes().bracketedPaste, t.modes().bracketedPaste);
    EXPECT_EQ(fresh.terminal().modes().mouse, t.modes().mouse);
    EXPECT_EQ(fresh.terminal().alternateActive(), t.alternateActive());
    EXPECT_EQ(fresh.replay(Lines{10000}), replay) << "a replay replays itself";

    // The skip comes after the mirror checks, so those still run where tmux is missing.
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed (scripts/install-deps)";
    // The pane gets the replay, not the fixture's own bytes, and is then compared with the mirror
    // that read the originals.
    PaneCapture pane = TmuxPane::capture(replay, f.cols, f.rows);
    // Without a capture the rows and fields are empty, and the comparisons below would only repeat
    // this failure.
    ASSERT_TRUE(pane.failure.empty()) << pane.failure;
    std::string text;
    // The capture keeps trailing spaces and colours, while `text` drops trailing blanks and blank
    // last rows, so the cells are joined and trimmed the same way before comparing.
    for (const GridRow& row : gridFromCapture(pane.rows)) {
        std::string line;
        for (const GridCell& c : row) line += c.text;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // tmux shows what it has: the scrollback the replay pushed up and the whole screen.
    std::string expected = mirror.text(10000);
    EXPECT_EQ(text, expected);
    EXPECT_EQ(pane.fields["cursor_x"], t.cursorColumn());
    EXPECT_EQ(pane.fields["cursor_y"], t.cursorRow());
    EXPECT_EQ(pane.fields["keypad_cursor_flag"], t.modes().applicationCursor);
    EXPECT_EQ(pane.fields["alternate_on"], t.alternateActive());
    // tmux has one flag for each kind of tracking where the terminal has a single value. Comparing
    // all three also covers tracking being off, when each flag must be 0.
    EXPECT_EQ(pane.fields["mouse_button_flag"], t.modes().mouse == Term::MouseTracking::ButtonMotion);
    EXPECT_EQ(pane.fields["mouse_all_flag"], t.modes().mouse == Term::MouseTracking::AnyMotion);
    EXPECT_EQ(pane.fields["mouse_standard_flag"], t.modes().mouse == Term::MouseTracking::PressRelease);
}

// The fixture's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, ReplayRebuilds, ::testing::ValuesIn(oracleFixtures()),
                         [](const auto& info) { return std::string(info.param.name); });

// After Ctrl-L with scrollback the replay keeps the cleared screen where it was: the
// prompt on the top row, the scrollback above it, the cursor beside the prompt.
TEST(ScreenMirrorReplay, ClearedScreenStaysClearedAfterReplay) {
    ScreenMirror mirror(20, 10, 10000);
    mirror.feed(numberedLines(30) + "\x1b[H\x1b[2J$ ");
    std::string replay = mirror.replay(Lines{2000});
    ScreenMirror fresh(20, 10, 10000);
    fresh.feed(replay);
    EXPECT_EQ(fresh.terminal().historySize(), mirror.terminal().historySize());
    // `lineText` drops the blank after the prompt; the cursor column of 2 below shows that the
    // blank was replayed.
    EXPECT_EQ(fresh.terminal().lineText(fresh.terminal().topRow()), "$");
    EXPECT_EQ(fresh.terminal().cursorRow(), 0);
    EXPECT_EQ(fresh.terminal().cursorColumn(), 2);
    EXPECT_EQ(fresh.text(0), "$");
    EXPECT_EQ(fresh.text(2000), mirror.text(2000));
}

}  // namespace
}  // namespace screenMirrorTest
