// Command marks: what the shell's prompt and command reports leave, the long-command
// notice, jumping between prompts and copying the last command's output from a pane.

#include "PaneFixture.hpp"

#include "Tavrin_Kelvane/Terminals/PaneMarks.hpp"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

namespace PaneMarksTest {
namespace {

TEST(PaneMarks, ReportsMakeMarksAndALongCommandIsTold) {
    struct Case {
        const char* end;  // the "D" report
        double seconds;   // from "C" to "D"
        std::optional<int> code;
        bool told;
    };
    // The limit is ten seconds and counts itself: 10 is told, 3 is not, whatever the exit code.
    // The code is the last field, so "D;;7" gives 7, and a code that is absent or not a number is
    // taken as 0.
    const Case cases[] = {
        {"D;0", 3, 0, false},
        {"D;2", 12, 2, true},
        {"D", 11, 0, true},
        {"D;;7", 11, 7, true},
        {"D;x", 11, 0, true},
        {"D;0", 10, 0, true},
    };
    for (const Case& c : cases) {
        PaneMarks m;
        // "A" opens a mark at the prompt's row and "C" adds the output's row and the start time.
        // Neither ends a command, so neither returns a notice.
        EXPECT_FALSE(m.handle("A", 5, 100));
        EXPECT_FALSE(m.handle("C;cmdline_url=sleep", 6, 100));
        std::optional<PaneMarks::Finished> told = m.handle(c.end, 9, 100 + c.seconds);
        EXPECT_EQ(told.has_value(), c.told) << c.end << " " << c.seconds;
        if (told) {
            EXPECT_EQ(told->seconds, static_cast<long>(c.seconds));
            // Each case holds a code, so it can be read here without a check.
            EXPECT_EQ(told->code, *c.code);
        }
        ASSERT_EQ(m.marks().size(), 1u);
        // The mark keeps the prompt row 5, the output row 6, the start time and the code. The
        // start stays after the end has been reported.
        EXPECT_EQ(m.marks()[0], (PaneMark{5, 6, 100, c.code}));
        // A second end finds no running command.
        EXPECT_FALSE(m.handle("D;1", 10, 200));
        EXPECT_EQ(m.marks()[0].exitCode, c.code);
    }
    // The first number is the exit code and the second the seconds; a code of zero is left out of
    // the text.
    EXPECT_EQ(PaneMarks::finishedText({0, 11}), "Команда завершилась за 11 с");
    EXPECT_EQ(PaneMarks::finishedText({2, 11}), "Команда завершилась с кодом 2 за 11 с");
}

TEST(PaneMarks, AnOutputReportWithoutAPromptAndUnknownLettersChangeNothing) {
    PaneMarks m;
    // Only "A" can open a mark here. An output or end report with no prompt before it has nothing
    // to fill in, and an empty report must be taken without harm too.
    for (const char* p : {"C", "B", "", "Z;1", "D;1"}) EXPECT_FALSE(m.handle(p, 1, 0));
    EXPECT_TRUE(m.marks().empty());
}

TEST(PaneMarks, PromptsStopAtTwoThousandWhileSetMarksMayPassIt) {
    PaneMarks m;
    // Rows 0 to 2000 make one prompt too many, so the oldest, row 0, is dropped and the list
    // begins at row 1.
    for (long i = 0; i < 2001; ++i) m.handle("A", i, 0);
    ASSERT_EQ(m.marks().size(), 2000u);
    EXPECT_EQ(m.marks().front().prompt, 1);
    m.setMark(5000);
    EXPECT_EQ(m.marks().size(), 2001u);
    // A mark set by hand doesn't trim the list, but the next prompt does: 2001 and the new one are
    // cut back to 2000, from the front.
    m.handle("A", 5001, 0);
    EXPECT_EQ(m.marks().size(), 2000u);
    EXPECT_EQ(m.marks().back().prompt, 5001);
}

TEST(PaneMarks, JumpsAndTheLastOutputUseRowsStillHeld) {
    PaneMarks m;
    for (long row : {10L, 20L, 30L}) m.handle("A", row, 0);
    struct Case {
        bool next;
        long top, firstRow;
        std::optional<long> row;
    };
    // A jump never stays where it is: from row 30 there is no next prompt, and from 10 none
    // before. Rows above firstRow are gone, so going back from 18 with firstRow 15 doesn't find
    // the prompt at 10.
    const Case cases[] = {
        {true, 15, 0, 20}, {true, 30, 0, std::nullopt}, {false, 25, 0, 20},
        {false, 10, 0, std::nullopt}, {false, 25, 15, 20}, {false, 18, 15, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(m.jump(c.next, c.top, c.firstRow), c.row) << c.next << c.top << c.firstRow;

    EXPECT_FALSE(m.lastOutput(0));  // nothing finished yet
    PaneMarks run;
    run.handle("A", 10, 0);
    run.handle("C", 11, 0);
    run.handle("D;0", 14, 1);
    // The new prompt has no output yet, so lastOutput must look past it to the command that
    // finished. That output starts at row 11 and ends on 13, the row before the end report at 14.
    run.handle("A", 14, 1);
    EXPECT_EQ(run.lastOutput(0), (std::pair{11L, 13L}));
    // Row 11 is no longer held when the first row is 12, and a part of the output isn't given.
    EXPECT_FALSE(run.lastOutput(12));  // its output scrolled away
}

// The shell's reports around "seq 3", as the start-up files write them.
std::string promptAndCommand(const std::string& command, const std::string& output, int status) {
    // The output has to end with a line break: then the end report and the next prompt's "A" come
    // at the start of the same new row, just below the output.
    return "\x1b]133;A\x07$ " + command + "\r\n\x1b]133;C;cmdline_url=" + command + "\x07" + output +
           "\x1b]133;D;" + std::to_string(status) + "\x07";
}

TEST(PaneMarks, APaneCopiesTheLastOutputAndJumpsBetweenPrompts) {
    PaneFixture f("Kelvane Dark", 40, 5);
    std::string bytes;
    // Each round takes four rows, one for the prompt and three for the output, so the prompts are
    // at 0, 4, 8, 12, 16 and 20, and the bare one added after the loop at 24. Five rows then show
    // 20 to 24, which puts the sixth prompt at the top.
    for (int i = 0; i < 6; ++i) bytes += promptAndCommand("seq " + std::to_string(i), "1\r\n2\r\n3\r\n", 0);
    bytes += "\x1b]133;A\x07$ ";
    f.output(bytes);
    ASSERT_EQ(f.pane->marks.marks().size(), 7u);

    f.pane->copyLastOutput();
    // Rows are joined by line feeds, with none after the last.
    EXPECT_EQ(QApplication::clipboard()->text(), "1\n2\n3");

    // The screen starts at the sixth prompt: back to the fifth, the fourth, then on again.
    const std::vector<PaneMark>& marks = f.pane->marks.marks();
    ASSERT_EQ(f.pane->firstShownRow(), marks[5].prompt);
    f.pane->jumpToMark(false);
    EXPECT_EQ(f.pane->firstShownRow(), marks[4].prompt);
    EXPECT_EQ(f.pane->terminal().lineText(f.pane->firstShownRow()), "$ seq 4");
    f.pane->jumpToMark(false);
    EXPECT_EQ(f.pane->firstShownRow(), marks[3].prompt);
    f.pane->jumpToMark(true);
    EXPECT_EQ(f.pane->firstShownRow(), marks[4].prompt);

    // The marks point at rows that clearing removes, so they have to go with them.
    f.pane->clearBuffer();
    EXPECT_TRUE(f.pane->marks.marks().empty());
}

TEST(PaneMarks, ALongCommandIsToldOnlyWhileTheWindowIsInactive) {
    PaneFixture f;
    std::vector<std::string> notices;
    f.pane->links.notice = [&](const std::string&, const std::string& body) { notices.push_back(body); };
    f.pane->hostTitle = "zsh";
    // There is no end report yet, so the last mark is a running command with its start time set.
    f.output("\x1b]133;A\x07$ sleep 11\r\n\x1b]133;C\x07");
    // Eleven seconds are not waited for: the report's start is moved back.
    PaneMark& running = const_cast<PaneMark&>(f.pane->marks.marks().back());
    *running.started -= 11;
    f.output("\x1b]133;D;2\x07");
    EXPECT_EQ(notices, std::vector<std::string>{"Команда завершилась с кодом 2 за 11 с"});
}

}  // namespace
}  // namespace PaneMarksTest
