// Where the engine knowingly differs from tmux 3.3a, checked on the engine alone:
// - mode 9 (press-only mouse): tmux ignores it; the replay carries it;
// - mode 2004 (bracketed paste): tmux has no format for it; the replay carries it;
// - DEC graphics: tmux keeps the letters and a charset flag (its capture prints "qqq"),
//   the engine turns them into Unicode on input, as the replay carries no charset state;
// - REP after a control or after a non-ASCII character: tmux repeats nothing;
// - history past the limit: tmux trims in blocks, the engine keeps exactly the limit;
// - a narrow character over the right half of a wide one: tmux keeps the wide one;
// - rows leaving a scroll region smaller than the screen: tmux keeps them in its history;
// - a background erased past a row's last written cell: tmux's capture does not print it
//   (the oracle comparison allows any background there);
// - DECSTR (soft reset): tmux ignores it;
// - resizing is not compared.

#include "TermCore/Screen/ScreenMirror.hpp"

#include <gtest/gtest.h>

namespace oracleExceptionsTest {
namespace {

struct Case {
    const char* name;
    std::string bytes;
    std::string text;         // text(10000) afterwards
    std::string replayEnd;    // how replay(Lines{0}) ends; empty: not checked
};

TEST(OracleExceptions, TheEngineKeepsItsOwnBehaviour) {
    const Case cases[] = {
        {"press-only mouse", "\x1b[?9h", "", "\x1b[1;1H\x1b[?9h"},
        {"press-only mouse with SGR encoding", "\x1b[?9h\x1b[?1006h", "", "\x1b[?9h\x1b[?1006h"},
        {"bracketed paste", "\x1b[?2004h", "", "\x1b[1;1H\x1b[?2004h"},
        {"bracketed paste and cursor keys", "\x1b[?2004h\x1b[?1h", "", "\x1b[?1h\x1b[?2004h"},
        {"DEC graphics in G0", "\x1b(0lqqk\x1b(B x", "\u250c\u2500\u2500\u2510 x", ""},
        {"DEC graphics shifted in from G1", "\x1b)0\x0eqq\x0fq", "\u2500\u2500q", ""},
        {"REP after a control", "a\r\n\x1b[3b", "a\naaa", ""},
        {"REP after a wide character", "\xe6\xbc\xa2\x1b[2b", "\xe6\xbc\xa2\xe6\xbc\xa2\xe6\xbc\xa2", ""},
        // Colour, insert mode, no-wrap, the region and origin mode are gone; the cursor stays.
        {"soft reset", "\x1b[31m\x1b[4h\x1b[?7l\x1b[2;3r\x1b[?6h\x1b[?1h\x1b[!pab\x1b[1;19Hwxyz", "                  wx\nyz",
         "                  wx\r\nyz\x1b[2;3H"},
        {"narrow over a wide character's right half", "\xe6\xbc\xa2\xe5\xad\x97\x1b[1;2Hx", " x\xe5\xad\x97", ""},
    };
    for (const Case& c : cases) {
        Term::ScreenMirror mirror(20, 4, 100);
        mirror.feed(c.bytes);
        EXPECT_EQ(mirror.text(10000), c.text) << c.name;
        if (!c.replayEnd.empty()) {
            std::string replay = mirror.replay(Term::ScreenMirror::Lines{0});
            EXPECT_TRUE(replay.ends_with(c.replayEnd)) << c.name << ": " << replay;
        }
    }
}

TEST(OracleExceptions, HistoryKeepsExactlyItsLimit) {
    Term::ScreenMirror mirror(20, 5, 10);
    std::string lines;
    for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
    mirror.feed(lines);
    EXPECT_EQ(mirror.terminal().historySize(), 10u);
    EXPECT_EQ(mirror.text(10000).substr(0, 8), "line 17\n");
}

TEST(OracleExceptions, RowsLeavingAPartialRegionAreNotKept) {
    Term::ScreenMirror mirror(20, 8, 100);
    mirror.feed("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\x1b[3;6r\x1b[6;1Hx\n\ny\x1b[2S");
    EXPECT_EQ(mirror.terminal().historySize(), 0u);
    EXPECT_EQ(mirror.text(100), "1\n2\n\n y\n\n\n7\n8");
}

}  // namespace
}  // namespace oracleExceptionsTest
