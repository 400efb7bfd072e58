// Triggers on a pane's output: the cleaning of control sequences, complete lines only,
// once a second per trigger, several triggers on one line, and a pattern that would take
// too long matching nothing.

#include "Tavrin_Kelvane/Terminals/TerminalTriggers.hpp"

#include <gtest/gtest.h>

namespace TerminalTriggersTest {
namespace {

TerminalTrigger trigger(std::string id, std::string pattern, std::string action = "notify") {
    return TerminalTrigger{std::move(id), std::move(pattern), std::move(action), "", true};
}

TEST(TerminalTriggers, CleaningTakesOutExactlyTheFourKindsOfSequence) {
    struct Case {
        const char* line;
        const char* cleaned;
    };
    const Case cases[] = {
        {"\x1b[31merror: x\x1b[0m\r", "error: x"},
        {"\x1b]0;title\x07text", "text"},
        {"\x1b]8;;http://a\x1b\\link\x1b]8;;\x1b\\", "link"},
        {"\x1b[?2004h\x1b[2 qok", "ok"},
        {"a\x1bMb\x1b\\c", "abc"},
        {"a\x1b" "7b", "a\x1b" "7b"},  // ESC 7 is none of them
        {"\x1b]unfinished", "unfinished"},  // ESC ] alone is a two-character escape
        {"\x1b[12", "\x1b[12"},             // no final character: left as it is
        {"plain", "plain"},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalTriggers::cleaned(c.line), c.cleaned) << c.line;
}

TEST(TerminalTriggers, CompleteLinesFireOnceASecondPerTriggerInProfileOrder) {
    TerminalTriggers t;
    std::vector<TerminalTrigger> all{trigger("e", "error"), trigger("x", "x$", "bell"), trigger("off", "error", "bell")};
    all[2].enabled = false;
    t.setTriggers(all);

    EXPECT_TRUE(t.feed("\x1b[31merror: x", 0).empty());  // not a whole line yet
    std::vector<TerminalTriggers::Fired> fired = t.feed("\x1b[0m\r\n", 0);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].trigger.id, "e");
    EXPECT_EQ(fired[0].line, "error: x");
    EXPECT_EQ(fired[1].trigger.id, "x");

    EXPECT_TRUE(t.feed("\x1b[31merror: x\x1b[0m\r\n", 0.5).empty());
    EXPECT_EQ(t.feed("error: y\r\nerror: z\r\n", 1.0).size(), 1u);  // "e" once, "x" not matching
}

TEST(TerminalTriggers, AnUnfinishedLineKeepsItsLastCharactersAndBadPatternsWatchNothing) {
    TerminalTriggers t;
    t.setTriggers({trigger("bad", "(unclosed"), trigger("end", "^b+$")});
    EXPECT_FALSE(t.empty());
    t.feed(std::string(10000, 'a'), 0);
    EXPECT_EQ(t.tail().size(), TerminalTriggers::tailLimit);
    // The kept tail is all 'a': the line that ends matches neither pattern; a line of b's does.
    EXPECT_TRUE(t.feed("\n", 0).empty());
    EXPECT_EQ(t.feed("bbb\n", 0).size(), 1u);

    // The limit counts characters, not their bytes: a Cyrillic line of exactly that many
    // keeps its first letter, one character longer loses it, and no cut leaves half a letter.
    TerminalTriggers u;
    u.setTriggers({trigger("start", "^xж")});
    std::string line = "x";
    for (std::size_t i = 1; i < TerminalTriggers::tailLimit; ++i) line += "ж";
    u.feed(line, 0);
    EXPECT_EQ(u.tail().size(), line.size());
    EXPECT_EQ(u.tail().substr(0, 1), "x");
    EXPECT_EQ(u.feed("\n", 0).size(), 1u);
    u.feed(line + "ж", 2);
    EXPECT_EQ(u.tail().size(), 2 * TerminalTriggers::tailLimit);
    EXPECT_EQ(u.tail().substr(0, 2), "ж");
    EXPECT_TRUE(u.feed("\n", 2).empty());
}

TEST(TerminalTriggers, APatternThatRunsOutOfTimeMatchesNothing) {
    TerminalTriggers t;
    t.setTriggers({trigger("slow", "(a+)+$")});
    std::string line(30000, 'a');
    line += "!\n";
    // Without the limit this search backtracks for ages (the test would time out).
    EXPECT_TRUE(t.feed(line, 0).empty());
}

}  // namespace
}  // namespace TerminalTriggersTest
