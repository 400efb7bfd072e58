/*
 * Checks the text built from a terminal's rows, and the line, range and substring queries on it.
 * Offsets and lengths count UTF-16 units, so an emoji takes two, while the strings themselves are
 * UTF-8.
 */
#include "TermCore/Text/ScreenText.hpp"

#include <gtest/gtest.h>

namespace screenTextTest {
namespace {

using TerminalText::notFound;
using TerminalText::Screen;
using TerminalText::screen;
using TerminalText::TextRange;

TEST(TerminalTextScreen, BuildsTextLineStartsAndCursor) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::int64_t row;
        std::string prefix;
        Screen expected;
    };
    // The expected value holds the text, the start of each line and the cursor. For "🙂x" and "y"
    // the first line has 3 units and its line feed is at 3, so the second starts at 4, and the
    // prefix "y" puts the cursor at 5. A prefix that reaches into removed blanks stops at the end
    // of its line.
    const std::vector<Case> cases{
        {"trailing spaces go", {"ab  ", "c"}, 1, "c", {"ab\nc", {0, 3}, 4}},
        {"no rows", {}, 0, "", {"", {0}, 0}},
        {"row -1: end of text", {"ab", "cd"}, -1, "", {"ab\ncd", {0, 3}, 5}},
        {"row past the last: end of text", {"ab", "cd"}, 2, "x", {"ab\ncd", {0, 3}, 5}},
        {"cursor in the trailing blanks", {"ab   "}, 0, "ab  ", {"ab", {0}, 2}},
        {"tabs stay", {"a\t ", ""}, 0, "", {"a\t\n", {0, 3}, 0}},
        {"an emoji counts 2", {"🙂x", "y"}, 1, "y", {"🙂x\ny", {0, 4}, 5}},
        {"emoji in the prefix", {"🙂x"}, 0, "🙂", {"🙂x", {0}, 2}},
    };
    for (const Case& c : cases) EXPECT_EQ(screen(c.lines, c.row, c.prefix), c.expected) << c.what;
}

TEST(TerminalTextScreen, AnswersQueries) {
    const Screen s = screen({"ab", "c"}, 0, "");
    EXPECT_EQ(s.length(), 4);
    EXPECT_EQ(s.rangeForLine(0), (TextRange{0, 2}));
    EXPECT_EQ(s.rangeForLine(1), (TextRange{3, 1}));
    EXPECT_EQ(s.rangeForLine(2).location, notFound);
    EXPECT_EQ(s.rangeForLine(-1), (TextRange{notFound, 0}));
    // Offset 2 is the line feed, which belongs to the line it ends. Offsets outside the text go to
    // the nearest line, so 99 gives 1 and -5 gives 0.
    const std::vector<std::pair<std::int64_t, std::int64_t>> lines{{2, 0}, {3, 1}, {99, 1}, {-5, 0}, {0, 0}};
    for (const auto& [offset, line] : lines) EXPECT_EQ(s.lineFor(offset), line) << offset;
    EXPECT_EQ(s.cursorLine(), 0);
    EXPECT_EQ(screen({"ab", "c"}, 1, "c").cursorLine(), 1);
    EXPECT_EQ(screen({}, 0, "").rangeForLine(0), (TextRange{0, 0}));
}

TEST(TerminalTextScreen, GivesStringsOnlyForRangesInsideTheText) {
    const Screen s = screen({"a🙂", "b"}, 0, "");  // a, a pair of two units, line feed, b: 5 units
    struct Case {
        TextRange range;
        std::optional<std::string> expected;
    };
    // An empty range at the very end is valid, one past it is not. A range that cuts the pair
    // yields U+FFFD for the lone half.
    const std::vector<Case> cases{
        {{0, 5}, "a🙂\nb"},      {{1, 2}, "🙂"},         {{4, 1}, "b"},        {{5, 0}, ""},
        {{1, 1}, "\uFFFD"},      {{2, 2}, "\uFFFD\n"},   {{4, 2}, std::nullopt}, {{6, 0}, std::nullopt},
        {{-1, 1}, std::nullopt}, {{notFound, 0}, std::nullopt}, {{1, notFound}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.stringFor(c.range), c.expected) << c.range.location << "+" << c.range.length;
}

}  // namespace
}  // namespace screenTextTest
