// Selecting and finding text by row numbers: cells, words and lines, wide characters,
// rows that scrolled away, and search in both directions.

#include "TermCore/Screen/Selection.hpp"

#include <gtest/gtest.h>

namespace selectionTest {
namespace {

using Term::CellPoint;
using Term::CellRange;
using Term::Selection;

// With the defaults up to four rows fit without scrolling, so the top row is row 0; tests that
// need rows to scroll away pass smaller sizes.
Term::Terminal terminalWith(const std::string& bytes, int cols = 30, int rows = 4, int scrollback = 100) {
    Term::Terminal t(cols, rows, scrollback);
    t.feed(bytes);
    return t;
}

TEST(TerminalSelection, CellsWordsAndLinesGiveTheirText) {
    Term::Terminal t = terminalWith("make -C build/out all  \r\n漢字 text, (paren)\r\nthird row");
    long top = t.topRow();
    struct Case {
        const char* name;
        Selection selection;
        std::string text;
    };
    // Columns count cells from 0 and both ends are included: "-C bu" is columns 5 to 9 of the
    // first row. In the second row 漢 takes columns 0 and 1 and 字 takes 2 and 3, so column 3 lies
    // on the second half of 字.
    const Case cases[] = {
        {"cells within a row", {{top, 5}, {top, 9}, Selection::Cells}, "-C bu"},
        {"cells backwards are the same", {{top, 9}, {top, 5}, Selection::Cells}, "-C bu"},
        {"a word with slashes and dots", {{top, 11}, {top, 11}, Selection::Words}, "build/out"},
        {"a wide character's second cell picks its word", {{top + 1, 3}, {top + 1, 3}, Selection::Words}, "漢字"},
        {"brackets and commas end words", {{top + 1, 13}, {top + 1, 13}, Selection::Words}, "paren"},
        {"across rows trailing blanks go", {{top, 18}, {top + 1, 1}, Selection::Cells}, "all\n漢"},
        {"whole lines", {{top + 1, 4}, {top + 2, 0}, Selection::Lines}, "漢字 text, (paren)\nthird row"},
        {"a blank cell as a word is itself", {{top, 22}, {top, 22}, Selection::Words}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Term::rangeText(t, Term::selectedCells(t, c.selection)), c.text) << c.name;
}

TEST(TerminalSelection, RowsThatScrolledAwayKeepTheirPlaceOrAreGone) {
    Term::Terminal t = terminalWith("zero\r\none\r\ntwo\r\nthree", 10, 2, 1);
    // rows 0-3: "zero" was dropped, "one" is in the scrollback, "two" and "three" on the screen
    ASSERT_EQ(t.firstRow(), 1);
    // Row 0 is gone, so the range is cut to the rows still held and does not fail.
    EXPECT_EQ(Term::rangeText(t, {{0, 0}, {3, 9}}), "one\ntwo\nthree");
    t.feed("\r\nfour");
    // The fifth row pushed "one" out and row 2 became the oldest. The numbers of the other rows
    // did not shift.
    EXPECT_EQ(Term::rangeText(t, {{0, 0}, {2, 9}}), "two");
    EXPECT_EQ(Term::rangeText(t, {{4, 0}, {4, 9}}), "four");
}

TEST(TerminalSearch, FindsForwardBackwardAndAcrossCase) {
    // Five rows on a three-row screen, so the first two lie in the scrollback and the searches
    // must reach them.
    Term::Terminal t = terminalWith("Error: one\r\nok\r\nerror: two\r\nОшибка ошибка\r\n", 20, 3, 100);
    long first = t.firstRow();
    // The last two arguments are searching backwards and ignoring case.
    auto found = Term::findText(t, "error", {first, 0}, false, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (CellRange{{first, 0}, {first, 4}}));
    // Starting one cell past the start of the first match skips it and finds the one two rows
    // down.
    found = Term::findText(t, "error", {first, 1}, false, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, (CellPoint{first + 2, 0}));
    // The search does not wrap around: past the last match there is nothing.
    EXPECT_FALSE(Term::findText(t, "error", {first + 2, 1}, false, true));
    // backwards from the second finds the first
    found = Term::findText(t, "error", {first + 2, 0}, true, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, (CellPoint{first, 0}));
    // case matters unless ignored, Cyrillic too
    EXPECT_FALSE(Term::findText(t, "ERROR", {first, 0}, false, false));
    found = Term::findText(t, "ошибка", {first, 0}, false, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (CellRange{{first + 3, 0}, {first + 3, 5}}));
    // With case respected the capitalised word is passed over; the second begins at column 7,
    // after six letters and a space.
    found = Term::findText(t, "ошибка", {first, 0}, false, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first.column, 7);
    // An empty needle finds nothing, not an empty match.
    EXPECT_FALSE(Term::findText(t, "", {first, 0}, false, true));
}

TEST(TerminalSearch, AMatchCoversWideCharactersWhole) {
    Term::Terminal t = terminalWith("ab漢字cd", 20, 2, 0);
    auto found = Term::findText(t, "漢字", {t.topRow(), 0}, false, false);
    ASSERT_TRUE(found);
    // The last column is 5, the second half of 字, not 4 where that character starts.
    EXPECT_EQ(*found, (CellRange{{t.topRow(), 2}, {t.topRow(), 5}}));
    // Here the match ends the row's text, so no following character marks where it stops; the end
    // must still cover both cells.
    Term::Terminal end = terminalWith("ab漢", 20, 2, 0);
    found = Term::findText(end, "漢", {end.topRow(), 0}, false, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (CellRange{{end.topRow(), 2}, {end.topRow(), 3}}));
}

}  // namespace
}  // namespace selectionTest
