// This program's hook groups among others in Claude Code's settings: the hook command as a
// shell reads it, which groups are ours, and putting them in and taking them out.

#include "VantorCore/Assistant/HookGroups.hpp"
#include "VantorCore/Assistant/Integration.hpp"

#include <gtest/gtest.h>

namespace hookGroupsTest {
namespace {

using nlohmann::json;

// The matcher key is left out when none is given, not set to null, since the tests tell a group
// without a matcher from one that has it. json::array is spelled out so that the single hook
// surely sits in an array.
json groupRunning(const std::string& command, const char* matcher = nullptr) {
    json group{{"hooks", json::array({json{{"type", "command"}, {"command", command}}})}};
    if (matcher) group["matcher"] = matcher;
    return group;
}

TEST(HookCommand, QuotesThePathOnlyWhenAShellWouldSplitOrExpandIt) {
    // Only the path is quoted, and " hook" stays outside as a separate word. Inside single quotes
    // a shell expands nothing, so $USER stays literal. A quote in the path closes the quoting,
    // adds an escaped quote and opens it again: o'neil becomes o'\''neil. Letters outside ASCII
    // are quoted as well.
    const std::pair<std::string, std::string> cases[] = {
        {"/home/owner/.local/bin/tavvan", "/home/owner/.local/bin/tavvan hook"},
        {"/home/a_b-c+d.e/.local/bin/tavvan", "/home/a_b-c+d.e/.local/bin/tavvan hook"},
        {"/tmp/x y/h/.local/bin/tavvan", "'/tmp/x y/h/.local/bin/tavvan' hook"},
        {"/home/o'neil/.local/bin/tavvan", "'/home/o'\\''neil/.local/bin/tavvan' hook"},
        {"/home/$USER/.local/bin/tavvan", "'/home/$USER/.local/bin/tavvan' hook"},
        {"/home/ünï/.local/bin/tavvan", "'/home/ünï/.local/bin/tavvan' hook"},
    };
    for (const auto& [link, command] : cases) EXPECT_EQ(Integration::hookCommand(link), command) << link;
}

TEST(HookGroups, OursAreTheGroupsOfAHookRunningTavvanHookQuotedOrNot) {
    // Ownership rests on the command's text, not on where the program lies, and exactly one space
    // must stand before hook. A command that is not a string is passed over and the next hook
    // still counts; a group of the wrong shape is simply not ours.
    const std::pair<json, bool> cases[] = {
        {groupRunning("/home/o/.local/bin/tavvan hook"), true},
        {groupRunning("'/tmp/x y/.local/bin/tavvan' hook"), true},
        {groupRunning("/usr/bin/my-tavvan hook --extra"), true},  // anyone's "tavvan hook" counts
        {groupRunning("/usr/bin/other-hook"), false},
        {groupRunning("tavvan  hook"), false},
        {json{{"hooks", json::array({json{{"command", 5}}, json{{"command", "tavvan hook"}}})}}, true},
        {json{{"hooks", json{{"command", "tavvan hook"}}}}, false},  // not an array
        {json{{"command", "tavvan hook"}}, false},
        {json("tavvan hook"), false},
    };
    for (const auto& [group, ours] : cases) EXPECT_EQ(Integration::ownsHook(group), ours) << group.dump();
}

TEST(HookGroups, PuttingThemKeepsForeignGroupsFirstAndLeavesOneSetOfOurs) {
    const json foreignA = groupRunning("/usr/bin/lint", "Bash");
    const json foreignB = groupRunning("/usr/bin/audit");
    // An old group of ours stands between two foreign ones, so the result shows that it is taken
    // out of the middle and the foreign ones close up in their order.
    json hooks{{"PreToolUse", json::array({foreignA, groupRunning("/old/tavvan hook", "Bash"), foreignB})},
               {"Stop", json::array({groupRunning("/old/tavvan hook")})},
               {"Notification", json::array({foreignB})}};
    const json once = Integration::putHooks(hooks, "/h/.local/bin/tavvan hook");
    // Putting the hooks in a second time must change nothing, or each connect would pile up
    // further groups.
    EXPECT_EQ(Integration::putHooks(once, "/h/.local/bin/tavvan hook"), once);

    // Four groups: the two foreign ones, then two of ours in place of the single old one.
    const json& pre = once["PreToolUse"];
    ASSERT_EQ(pre.size(), 4u);
    EXPECT_EQ(pre[0], foreignA);
    EXPECT_EQ(pre[1], foreignB);
    EXPECT_EQ(pre[2]["matcher"], "Bash|Task|Agent");
    EXPECT_EQ(pre[2]["hooks"][0], (json{{"type", "command"}, {"command", "/h/.local/bin/tavvan hook"}, {"timeout", 5}}));
    EXPECT_EQ(pre[3]["matcher"], "mcp__Claude_Code_iOS_Simulator__.*");
    EXPECT_EQ(pre[3]["hooks"][0]["timeout"], 90);
    // Neither event was in the input, so both are created, each with one group that has no matcher
    // key.
    for (const char* event : {"SessionStart", "UserPromptSubmit"}) {
        ASSERT_EQ(once[event].size(), 1u) << event;
        EXPECT_FALSE(once[event][0].contains("matcher")) << event;
    }
    // Ours under an event of no row stay where they are; foreign events are untouched.
    EXPECT_EQ(once["Stop"], hooks["Stop"]);
    EXPECT_EQ(once["Notification"], hooks["Notification"]);
    EXPECT_TRUE(Integration::hooksComplete(once));
}

TEST(HookGroups, TakingThemOutDropsEmptiedEventsAndKeepsForeignOnes) {
    const json foreign = groupRunning("/usr/bin/lint", "Bash");
    // Besides the foreign group, this holds ours under PreToolUse, SessionStart and
    // UserPromptSubmit. Taking ours out leaves the last two empty, and they must vanish as keys,
    // not stay as empty arrays.
    const json full = Integration::putHooks(json{{"PreToolUse", json::array({foreign})}}, "tavvan hook");
    EXPECT_EQ(Integration::withoutOwnHooks(full), (json{{"PreToolUse", json::array({foreign})}}));
    EXPECT_EQ(Integration::withoutOwnHooks(Integration::putHooks(json::object(), "tavvan hook")), json::object());
}

TEST(HookGroups, EveryRowMustBeMatchedByAGroupOfOursWithItsMatcher) {
    const json full = Integration::putHooks(json::object(), "/h/tavvan hook");
    EXPECT_TRUE(Integration::hooksComplete(full));
    // Another path and another timeout still count.
    json older = Integration::putHooks(json::object(), "/old/place/tavvan hook");
    older["SessionStart"][0]["hooks"][0]["timeout"] = 30;
    EXPECT_TRUE(Integration::hooksComplete(older));

    json lacking = full;
    // With no foreign groups, ours stand at 0 and 1 under PreToolUse, and the second is the
    // simulator's.
    lacking["PreToolUse"].erase(1);  // no simulator group
    EXPECT_FALSE(Integration::hooksComplete(lacking));
    // The event still has a group, but someone else's does not fill our row.
    json foreignOnly = full;
    foreignOnly["UserPromptSubmit"] = json::array({groupRunning("/usr/bin/other")});
    EXPECT_FALSE(Integration::hooksComplete(foreignOnly));
    // A matcher where the row has none is a mismatch too, so the set counts as incomplete.
    json matcherOnPrompt = full;
    matcherOnPrompt["UserPromptSubmit"][0]["matcher"] = "Bash";
    EXPECT_FALSE(Integration::hooksComplete(matcherOnPrompt));
    EXPECT_FALSE(Integration::hooksComplete(json::array()));
}

}  // namespace
}  // namespace hookGroupsTest
