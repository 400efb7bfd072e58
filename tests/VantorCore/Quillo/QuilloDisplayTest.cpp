/*
 * Checks how terminals are turned into what a user sees: names, order, summaries in several
 * languages, and the address held in a session title. It also covers the search for the terminal
 * around a process and the grouping of agents into a menu. The values are built in memory and
 * parent processes come from lambdas, so no real terminal or process is needed.
 */
#include "VantorCore/Quillo/QuilloAgentMenu.hpp"
#include "VantorCore/Quillo/QuilloDisplay.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quilloDisplayTest {
namespace {

// The agent is a program that is not a shell, so tests about shells have to replace it.
QuilloTerminal terminal(std::string address, std::optional<std::string> state = std::nullopt) {
    QuilloTerminal t;
    t.address = std::move(address);
    t.agent = "claude";
    t.state = std::move(state);
    return t;
}

// The name is the last part of the address and the workspace is what stands before it, with a
// trailing slash ignored. An address without a slash has no workspace, which differs from the
// empty workspace of "/x".
TEST(QuilloDisplay, NamesAndWorkspaces) {
    struct Case {
        std::string address;
        std::string name;
        std::optional<std::string> workspace;
    } cases[] = {
        {"main/3", "3", "main"}, {"main/3/", "3", "main"}, {"/", "/", ""}, {"/x", "x", ""}, {"solo", "solo", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        QuilloTerminal t = terminal(c.address);
        // An empty name counts as none, so the address has to supply it.
        t.name = "";
        EXPECT_EQ(Quillo::displayName(t), c.name) << c.address;
        EXPECT_EQ(Quillo::workspace(t), c.workspace) << c.address;
    }
    QuilloTerminal named = terminal("main/3");
    named.name = "build";
    EXPECT_EQ(Quillo::displayName(named), "build");
}

// Terminals without a workspace come first (z), then the empty workspace (/x), then a and w.
// Within w the blocked ones precede the working one, so w/10 stands before w/1, and 2 comes before
// 10 because digits compare by value.
TEST(QuilloDisplay, OrderByWorkspaceStateAndAddressDigitsByValue) {
    const std::vector<QuilloTerminal> list{terminal("w/1", "working"), terminal("w/10", "blocked"),
                                           terminal("w/2", "blocked"), terminal("z", "done"), terminal("a/5", "idle"),
                                           terminal("/x", "idle")};
    std::vector<std::string> order;
    for (const QuilloTerminal& t : Quillo::sortedForDisplay(list)) order.push_back(t.address);
    EXPECT_EQ(order, (std::vector<std::string>{"z", "/x", "a/5", "w/2", "w/10", "w/1"}));
    // State words are matched with their case, so "Working" is an unknown state: it has a rank for
    // sorting but no texts.
    EXPECT_EQ(Quillo::stateRank(terminal("a", "Working")), 4);
    EXPECT_FALSE(Quillo::stateTexts(terminal("a", "Working")));

    // Digit runs compare by value at any length, never through a number that overflows.
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"w/2", "w/10", -1},
        {"w/99999999999999999999999999", "w/100000000000000000000000000", -1},
        {"w/18446744073709551616", "w/18446744073709551615", 1},
        {"w/007", "w/7", 0},
        {"W/1", "w/1", -1},
        {"w/1a", "w/1", 1},
        {"x", "x", 0},
    };
    // 18446744073709551616 is 2^64, which would wrap to 0 in an unsigned 64-bit number and sort
    // first. A result of 0 does not mean equal strings: "007" and "7" tie.
    for (const Case& c : cases) EXPECT_EQ(Quillo::numericCompare(c.a, c.b), c.order) << c.a << " " << c.b;
}

TEST(QuilloDisplay, SummariesInEachLanguage) {
    QuilloTerminal idle = terminal("a", "idle");
    // A message of white space alone counts as no message, so only the state's text is left,
    // without a separator.
    idle.msg = "  \n ";
    EXPECT_EQ(Quillo::summary(idle, AppLanguage::en), "idle");
    // For an unknown state there is no text to put in front, so the message stands alone. With
    // neither state nor message the summary is empty.
    QuilloTerminal other = terminal("a", "Working");
    other.msg = "build ok";
    EXPECT_EQ(Quillo::summary(other, AppLanguage::en), "build ok");
    EXPECT_EQ(Quillo::summary(terminal("a"), AppLanguage::ru), "");
    QuilloTerminal working = terminal("a", "working");
    // In Hebrew the message is wrapped in the isolate characters U+2068 and U+2069, so
    // left-to-right text cannot disturb the order of the right-to-left line around it.
    working.msg = "tests\n";
    EXPECT_EQ(Quillo::summary(working, AppLanguage::he), "עובד · \u2068tests\u2069");
    // White space beyond ASCII's (no-break spaces, a line separator, NEL) is trimmed too.
    working.msg = "\u00A0tests\u2028";
    EXPECT_EQ(Quillo::summary(working, AppLanguage::en), "working · tests");
    idle.msg = "\u3000\u0085";
    EXPECT_EQ(Quillo::summary(idle, AppLanguage::en), "idle");
    QuilloTerminal auth = terminal("a", "blocked");
    // The kind picks a more exact text for a blocked terminal. It is matched with its case, so
    // "Auth" falls back to the general one, and the terminal counts as blocked either way.
    auth.kind = "auth";
    EXPECT_EQ(Quillo::summary(auth, AppLanguage::ru), "просит войти");
    auth.kind = "Auth";
    EXPECT_EQ(Quillo::summary(auth, AppLanguage::ru), "ждёт вас");
    EXPECT_TRUE(Quillo::isBlocked(auth));
}

TEST(QuilloDisplay, ShellsAndSessionTitles) {
    QuilloTerminal shell = terminal("a");
    // Login shells carry a leading dash in their name; dashes on both ends are ignored.
    shell.agent = "-bash--";
    EXPECT_TRUE(Quillo::isShell(shell));
    shell.agent = "zsh";
    // A terminal that reports a state is not taken for a plain shell, even under a shell's name.
    shell.state = "idle";
    EXPECT_FALSE(Quillo::isShell(shell));

    // An address has one part or two joined by a slash, and no part may be empty. Letters of any
    // script are accepted, a space is not, and the prefix must be in lower case.
    struct Case {
        const char* title;
        std::optional<std::string> address;
    } cases[] = {
        {"quillo main/3", "main/3"}, {"quillo работа/ß-1.x_y", "работа/ß-1.x_y"}, {"quillo a/b/c", std::nullopt},
        {"quillo /a", std::nullopt}, {"quillo a/", std::nullopt}, {"quillo a b", std::nullopt},
        {"quillo ", std::nullopt}, {"main/3", std::nullopt}, {"Quillo main", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Quillo::addressInSessionTitle(c.title), c.address) << c.title;
}

TEST(QuilloDisplay, EnclosingWalksUpAndStopsOnLoopsAndTheFirstProcess) {
    QuilloTerminal first = terminal("a");
    first.pid = 1;
    QuilloTerminal second = terminal("b");
    second.pid = 50;
    const std::vector<QuilloTerminal> list{first, second};
    // 10 leads to 11 and 11 back to 10, so a walk that did not notice the repeat would never end.
    auto loop = [](std::int32_t pid) -> std::optional<std::int32_t> { return pid == 10 ? 11 : 10; };
    EXPECT_EQ(QuilloTerminal::enclosing(10, list, loop), std::nullopt);
    // The list does name pid 1, yet it never matches: as the ancestor of nearly every process it
    // would claim them all.
    EXPECT_EQ(QuilloTerminal::enclosing(1, list, loop), std::nullopt);
    auto chain = [](std::int32_t pid) -> std::optional<std::int32_t> { return pid == 70 ? 50 : 1; };
    EXPECT_EQ(QuilloTerminal::enclosing(70, list, chain)->address, "b");
}

TEST(QuilloAgentMenu, GroupsTemplatesThatShareAPrefix) {
    auto agent = [](std::string name, bool templated) { return QuilloAgent{std::move(name), std::nullopt, templated}; };
    // "claude" leaves the programs and heads its group, followed by its templates with the prefix
    // cut off. "shell" has no dash, "x-" has nothing after it and "review" occurs once, so those
    // three stay loose.
    QuilloAgentMenu menu({agent("claude", false), agent("codex", false), agent("claude-opus", true),
                          agent("claude-sonnet", true), agent("shell", true), agent("x-", true), agent("review-fast", true)});
    ASSERT_EQ(menu.programs.size(), 1u);
    EXPECT_EQ(menu.programs[0].name, "codex");
    ASSERT_EQ(menu.groups.size(), 1u);
    EXPECT_EQ(menu.groups[0].name, "claude");
    std::vector<std::string> titles;
    for (const auto& item : menu.groups[0].items) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"claude", "opus", "sonnet"}));
    std::vector<std::string> loose;
    for (const auto& a : menu.loose) loose.push_back(a.name);
    EXPECT_EQ(loose, (std::vector<std::string>{"shell", "x-", "review-fast"}));

    // Two templates with the same prefix are enough for a group, even when no program has that
    // name; a single one is not.
    QuilloAgentMenu bare({agent("a-b", true), agent("a-c", true)});
    ASSERT_EQ(bare.groups.size(), 1u);
    EXPECT_EQ(bare.groups[0].items.size(), 2u);
    EXPECT_TRUE(bare.programs.empty());
    QuilloAgentMenu single({agent("a-b", true)});
    EXPECT_TRUE(single.groups.empty());
    EXPECT_EQ(single.loose.size(), 1u);
}

}  // namespace
}  // namespace quilloDisplayTest
