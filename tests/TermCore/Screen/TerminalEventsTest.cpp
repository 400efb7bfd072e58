// What the engine tells the one showing it: answers to queries, the title, the folder,
// clipboard writes (never reads), the bell and OSC hooks; strings whole across feeds and
// dropped past their limit; links on cells.

#include "TermCore/Screen/Terminal.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace terminalEventsTest {
namespace {

// Keeps what the terminal reports, in order of arrival. Replies are joined into one string, so a
// test sees their bytes but not how many calls delivered them.
struct Recorder {
    std::string replies;
    std::vector<std::string> titles;
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, std::string>> clipboard;
    std::vector<std::pair<int, std::string>> osc;
    int bells = 0;

    // The callbacks hold `this`, so the recorder must stay in place for as long as the terminal
    // may call them.
    Term::TerminalEvents events() {
        Term::TerminalEvents e;
        e.reply = [this](std::string_view b) { replies.append(b); };
        e.title = [this](const std::string& t) { titles.push_back(t); };
        e.directory = [this](const std::string& f) { folders.push_back(f); };
        e.clipboard = [this](const std::string& t, const std::string& b) { clipboard.emplace_back(t, b); };
        e.bell = [this] { ++bells; };
        // 52 is hooked as well, to show that a hook gets the raw payload even for a code the
        // engine handles itself.
        for (int n : {133, 1337, 52})
            e.osc[n] = [this, n](std::string_view payload) { osc.emplace_back(n, std::string(payload)); };
        return e;
    }
};

// Feeds whole, then again one byte at a time into a fresh terminal, and expects the same
// events both ways.
template <class Check>
void bothWays(const std::string& bytes, Check check) {
    for (bool bytewise : {false, true}) {
        // A new terminal and recorder for each pass, so nothing left from the whole feed can hide
        // a fault in the bytewise one.
        Term::Terminal t(20, 5, 100);
        Recorder r;
        t.setEvents(r.events());
        // The colours that OSC 10, 11 and 12 report, in this order. Answers double each byte: 0xE0
        // becomes e0e0.
        t.setReportedColours({{0xE0, 0xE1, 0xE2}, {0x1E, 0x1F, 0x20}, {0xFF, 0x80, 0x00}});
        if (bytewise)
            for (char c : bytes) t.feed(std::string_view(&c, 1));
        else
            t.feed(bytes);
        SCOPED_TRACE(bytewise ? "fed a byte at a time" : "fed whole");
        check(t, r);
    }
}

TEST(TerminalEvents, QueriesAreAnsweredWholeOrCut) {
    struct Case {
        std::string bytes;
        std::string reply;
    };
    // Positions are reported from 1, so "abc" leaves the cursor at column 4. In origin mode with a
    // region of rows 2 to 4, the cursor is on the screen's third row but the report says 2. A
    // colour answer ends the way its query did, with BEL or with ST.
    const Case cases[] = {
        {"\x1b[c", "\x1b[?62;22c"},
        {"\x1b[0c", "\x1b[?62;22c"},
        {"\x1b[>c", "\x1b[>1;10;0c"},
        {"\x1b[>0c", "\x1b[>1;10;0c"},
        {"\x1b[5n", "\x1b[0n"},
        {"\x1b[3;7H\x1b[6n", "\x1b[3;7R"},
        {"abc\x1b[6n", "\x1b[1;4R"},
        // in origin mode the report counts from the region's top
        {"\x1b[2;4r\x1b[?6h\x1b[2;3H\x1b[6n", "\x1b[2;3R"},
        {"\x1b]10;?\x07", "\x1b]10;rgb:e0e0/e1e1/e2e2\x07"},
        {"\x1b]11;?\x1b\\", "\x1b]11;rgb:1e1e/1f1f/2020\x1b\\"},
        {"\x1b]12;?\x07", "\x1b]12;rgb:ffff/8080/0000\x07"},
        // what is not a query, or asks what is never told, has no answer
        {"\x1b[1c\x1b[7n\x1b]10;red\x07", ""},
        {"\x1b]52;c;?\x07\x1b]52;;?\x1b\\", ""},
    };
    for (const Case& c : cases)
        bothWays(c.bytes, [&](const Term::Terminal&, const Recorder& r) { EXPECT_EQ(r.replies, c.reply) << c.bytes; });
}

TEST(TerminalEvents, TitleFolderClipboardBellAndHooks) {
    // The control byte inside the second title is dropped and the rest kept. OSC 1 names only the
    // icon and raises no title event.
    bothWays("\x1b]0;first\x07\x1b]2;sec\x01ond\x1b\\\x1b]1;icon only\x07", [](const Term::Terminal& t, const Recorder& r) {
        EXPECT_EQ(r.titles, (std::vector<std::string>{"first", "second"}));
        EXPECT_EQ(t.title(), "second");
    });
    // The address is passed on as it came, with scheme, host and %20; decoding it is left to the
    // receiver.
    bothWays("\x1b]7;file://box/home/u/my%20dir\x07", [](const Term::Terminal&, const Recorder& r) {
        EXPECT_EQ(r.folders, std::vector<std::string>{"file://box/home/u/my%20dir"});
    });
    // Valid base64 arrives decoded with its target letter. Bad base64 and a query cause no event
    // at all.
    bothWays("\x1b]52;c;aGVsbG8gd29ybGQ=\x07\x1b]52;p;YQ==\x1b\\\x1b]52;c;not base64!\x07\x1b]52;c;?\x07",
             [](const Term::Terminal&, const Recorder& r) {
                 using P = std::pair<std::string, std::string>;
                 EXPECT_EQ(r.clipboard, (std::vector<P>{{"c", "hello world"}, {"p", "a"}}));
             });
    // Three BEL bytes, one ring: the second ends the title and the third ends the DCS string. The
    // literal is split because "\x07b" would be read as one hex escape.
    bothWays("a\x07" "b\x1b]0;t\x07\x1bP\x07", [](const Term::Terminal&, const Recorder& r) {
        // BEL ends strings without ringing
        EXPECT_EQ(r.bells, 1);
    });
    bothWays("\x1b]133;A\x07$ \x1b]133;B\x1b\\\x1b]1337;CurrentDir=/tmp\x07\x1b]133\x07\x1b]52;c;YQ==\x07",
             [](const Term::Terminal& t, const Recorder& r) {
                 using P = std::pair<int, std::string>;
                 // One list for all codes, so their order is checked too. A code without a
                 // semicolon gives an empty payload, and 52 arrives still encoded.
                 EXPECT_EQ(r.osc, (std::vector<P>{{133, "A"}, {133, "B"}, {1337, "CurrentDir=/tmp"}, {133, ""},
                                                  {52, "c;YQ=="}}));
                 EXPECT_EQ(t.lineText(t.topRow()), "$");
             });
}

TEST(TerminalEvents, StringsBeyondTheLimitAreDroppedWhole) {
    // The limit counts the whole string, "0;" included: a title of limit - 2 bytes just fits, and
    // one byte more loses it all instead of cutting it short.
    const std::size_t limit = Term::Terminal::maxStringBytes;
    struct Case {
        std::size_t payload;  // bytes after "0;"
        bool kept;
    };
    for (const Case& c : {Case{limit - 2, true}, Case{limit - 1, false}, Case{4 * limit, false}}) {
        Term::Terminal t(20, 3, 10);
        Recorder r;
        t.setEvents(r.events());
        std::string title(c.payload, 'x');
        // in pieces, as output arrives
        std::string bytes = "\x1b]0;" + title + "\x07" "after";
        for (std::size_t at = 0; at < bytes.size(); at += 65536) t.feed(std::string_view(bytes).substr(at, 65536));
        EXPECT_EQ(r.titles.size(), c.kept ? 1u : 0u) << c.payload;
        // Text after the terminator appears in either case, so an overlong string is still
        // consumed up to its BEL and none of it spills onto the screen.
        EXPECT_EQ(t.lineText(t.topRow()), "after") << c.payload;
    }
}

// Reads the resident memory of this process from the VmRSS line: the label is six characters long,
// and `stol` skips the blanks and stops at the unit. The result is 0 if there is no such line.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

TEST(TerminalEvents, AnEndlessStringKeepsMemoryFlat) {
    Term::Terminal t(80, 24, 1000);
    t.feed("\x1b]0;");
    const std::string chunk(1 << 16, 'y');
    // 4 MiB first, so that any buffer has reached its full size before memory is first measured.
    for (int i = 0; i < 64; ++i) t.feed(chunk);
    long before = residentKiB();
    for (int i = 0; i < 2048; ++i) t.feed(chunk);  // 128 MiB more of the same string
    long after = residentKiB();
    // A terminal that stored the string would grow by about 128 MiB; 4 MiB leaves room for noise.
    EXPECT_LT(after - before, 4096) << "KiB grown while an unended string went on";
    // The BEL ends the string at last: no title is set and text is shown again.
    t.feed("\x07ok");
    EXPECT_EQ(t.title(), "");
    EXPECT_EQ(t.lineText(t.topRow()), "ok");
}

TEST(TerminalEvents, CursorShapeAndKeypadModes) {
    struct Case {
        std::string bytes;
        Term::CursorShape shape;
    };
    using S = Term::CursorShape;
    // 0 goes back to the default, an unknown number such as 9 keeps the shape already set, and a
    // full reset (ESC c) clears it.
    for (const Case& c : {Case{"\x1b[2 q", S::SteadyBlock}, Case{"\x1b[3 q", S::BlinkingUnderline}, Case{"\x1b[6 q", S::SteadyBar},
                          Case{"\x1b[5 q\x1b[0 q", S::Default}, Case{"\x1b[4 q\x1b[9 q", S::SteadyUnderline},
                          Case{"\x1b[5 q\x1b" "c", S::Default}}) {
        Term::Terminal t(10, 2, 0);
        t.feed(c.bytes);
        EXPECT_EQ(t.modes().cursorShape, c.shape) << c.bytes;
    }
    Term::Terminal t(10, 2, 0);
    t.feed("\x1b=");
    EXPECT_TRUE(t.modes().applicationKeypad);
    t.feed("\x1b>");
    EXPECT_FALSE(t.modes().applicationKeypad);
}

TEST(TerminalEvents, LinksStayOnTheirCellsIntoTheScrollback) {
    Term::Terminal t(20, 2, 10);
    // An empty address closes a link, so "c" and the space after it have none. The second link is
    // left open past the line's end.
    t.feed("\x1b]8;id=1;https://example.org/a\x1b\\ab\x1b]8;;\x1b\\c \x1b]8;;file:///tmp/x\x07" "d\r\n");
    auto linksOf = [&](long row) {
        std::vector<std::string> out;
        t.forEachCell(row, [&](const Term::CellView& v) {
            // Cells never written have a character of 0 and are skipped, which leaves five entries
            // for a row of 20 columns.
            if (v.ch != 0) out.push_back(t.linkAddress(v.attr.link()));
        });
        return out;
    };
    const std::vector<std::string> expected = {"https://example.org/a", "https://example.org/a", "", "", "file:///tmp/x"};
    long row = t.topRow();
    EXPECT_EQ(linksOf(row), expected);
    // Closes the link still open from the first line, then scrolls that line off the two-row
    // screen.
    t.feed("\x1b]8;;\x07more\r\nrows\r\n");
    ASSERT_LT(row, t.topRow());  // now in the scrollback
    // The same row number still finds the line, with its links, in the scrollback.
    EXPECT_EQ(linksOf(row), expected);
    t.reset();
    EXPECT_EQ(t.linkAddress(1), "");
}

TEST(TerminalRows, NumbersSurviveDroppedRows) {
    Term::Terminal t(10, 3, 5);
    for (int i = 0; i < 30; ++i) t.feed("L" + std::to_string(i) + "\r\n");
    // 31 rows were written (the last empty); 3 on the screen, 5 kept above
    EXPECT_EQ(t.topRow(), 28);
    EXPECT_EQ(t.firstRow(), 23);
    // Stops before row 30, the empty one the cursor is on. Row n holds "Ln" because numbering
    // began at 0 and never restarted.
    for (long r = t.firstRow(); r < t.topRow() + 2; ++r) EXPECT_EQ(t.lineText(r), "L" + std::to_string(r));
    // A dropped row is reported by a false result.
    EXPECT_FALSE(t.forEachCell(t.firstRow() - 1, [](const Term::CellView&) {}));

    // Lowering the limit drops the oldest rows at once: with the top at 28, two kept rows start at
    // 26.
    t.setScrollbackLimit(2);
    EXPECT_EQ(t.firstRow(), 26);
    EXPECT_EQ(t.lineText(26), "L26");
    // Raising it brings nothing back. Row 26 stays the first while new rows gather below.
    t.setScrollbackLimit(100);
    t.feed("L30\r\nL31\r\n");
    EXPECT_EQ(t.firstRow(), 26);
    EXPECT_EQ(t.lineText(31), "L31");

    t.feed("\x1b[3J");  // scrollback erased: its numbers are not reused
    EXPECT_EQ(t.firstRow(), t.topRow());
    EXPECT_EQ(t.lineText(t.topRow()), "L30");

    long top = t.topRow();
    t.feed("\x1b]0;title\x07\x1b[?1h\x1b[?2004h\x1b[5 q");
    t.reset();
    // Even a full reset does not go back to lower row numbers, so a number remembered from before
    // cannot come to mean a newer row above the old top.
    EXPECT_GE(t.firstRow(), top);
    EXPECT_EQ(t.historySize(), 0u);
    EXPECT_EQ(t.title(), "");
    EXPECT_FALSE(t.modes().applicationCursor);
    EXPECT_FALSE(t.modes().bracketedPaste);
    EXPECT_EQ(t.modes().cursorShape, Term::CursorShape::Default);
    for (long r = t.topRow(); r < t.topRow() + t.rows(); ++r) EXPECT_EQ(t.lineText(r), "");
    EXPECT_EQ(t.cursorRow(), 0);
    EXPECT_EQ(t.cursorColumn(), 0);
}

TEST(TerminalRows, WithoutScrollbackRowsStillCountOn) {
    Term::Terminal t(10, 2, 0);
    t.feed("a\r\nb\r\nc");
    // Row 0 was dropped as soon as it scrolled off, yet it still counts.
    EXPECT_EQ(t.topRow(), 1);
    EXPECT_EQ(t.lineText(1), "b");
    EXPECT_EQ(t.lineText(2), "c");
}

}  // namespace
}  // namespace terminalEventsTest
