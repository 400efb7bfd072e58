// The monitor's assistant link in a home of the test's own with a stand-in `claude`: the
// status read in the background, the owner's switch and its log line, switches that
// overlap, and which copies refresh the hooks at start-up.

#include "ClaudeHome.hpp"
#include "EventLoop.hpp"

#include "Tavrin_Kelvane/Assistant/AssistantLink.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <gtest/gtest.h>


namespace assistantLinkTest {
namespace {

namespace fs = std::filesystem;
using namespace claudeHome;

// The callbacks given to the link capture `this`, so a fixture must stay where it was built. The
// link is declared after the counters and is therefore destroyed before them.
struct Fixture : Home {
    int statusChanges = 0;
    int connectingChanges = 0;
    std::unique_ptr<AssistantLink> assistant;

    explicit Fixture(const std::string& addScript = {}) {
        fakeClaude(tools, addScript);
        assistant = std::make_unique<AssistantLink>(AssistantLink::Hooks{
            {}, [this] { ++statusChanges; }, [this] { ++connectingChanges; }, [this] {
                return Integration::Setup{Integration::Places::of(home, home / ".config"),
                                          [this] { return std::optional<std::string>((tools / "claude").string()); }, 60};
            }});
    }
    // Call it after toggle(), which sets connecting() before it returns; with no switch under way
    // it is true at once and proves nothing. False means that the switch was not over within the
    // limit.
    bool switched() { return pumpUntil([this] { return !assistant->connecting(); }, 30); }
};

// Newest first, as recentActions gives them: after connecting and disconnecting, [0] is the
// disconnect. Other kinds of action are skipped, so the sizes count switches only.
std::vector<VantorStore::Action> linkActions() {
    std::vector<VantorStore::Action> found;
    for (const VantorStore::Action& action : VantorStore::recentActions(100))
        if (action.kind == "connect" || action.kind == "disconnect") found.push_back(action);
    return found;
}

TEST(AssistantLink, TheSwitchConnectsThenDisconnectsAndLogsTheReport) {
    Fixture f;
    // Empty until a first read has finished, which is not the same as a status that says "not
    // connected".
    EXPECT_FALSE(f.assistant->status());
    f.assistant->toggle(f.tool);
    EXPECT_TRUE(f.assistant->connecting());
    ASSERT_TRUE(f.switched());
    ASSERT_TRUE(f.assistant->status());
    EXPECT_TRUE(f.assistant->status()->connected());
    // One change when the switch begins and one when it ends.
    EXPECT_EQ(f.connectingChanges, 2);
    std::vector<VantorStore::Action> logged = linkActions();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].actor, "owner");
    EXPECT_EQ(logged[0].kind, "connect");
    EXPECT_EQ(logged[0].pid, 0);
    EXPECT_EQ(logged[0].name, "Claude");
    EXPECT_EQ(logged[0].detail, "CLI: " + f.link() + " → " + f.tool.string() +
                                    "; Claude Code: MCP server tavrin-vantor added (user scope); Claude Code: hooks "
                                    "added to " + f.settings().string());

    f.assistant->toggle(f.tool);
    ASSERT_TRUE(f.switched());
    EXPECT_FALSE(f.assistant->status()->connected());
    logged = linkActions();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].kind, "disconnect");
    // Unlike the report on connecting, this one has no part about the CLI link, only the two
    // Claude Code parts.
    EXPECT_EQ(logged[0].detail, "Claude Code: MCP server removed; Claude Code: hooks removed");
}

TEST(AssistantLink, OnlyBothClaudeCodePartsCountAsOn) {
    Fixture f;
    // Sets up half a link: the server entry is there, the hooks are not. If that counted as on,
    // the toggle below would log "disconnect".
    write(f.home / ".claude.json", R"({"mcpServers":{"tavrin-vantor":{}}})");
    f.assistant->refresh();
    ASSERT_TRUE(pumpUntil([&] { return f.assistant->status().has_value(); }));
    EXPECT_EQ(f.statusChanges, 1);
    EXPECT_TRUE(f.assistant->status()->claudeCodeMCP);
    f.assistant->toggle(f.tool);
    ASSERT_TRUE(f.switched());
    EXPECT_EQ(linkActions().at(0).kind, "connect") << "the MCP server alone is not the link";
}

// The menu reads the status each time it opens: the same status is not published again,
// and a read asked for while another waits still sees what changed before it ran.
TEST(AssistantLink, OnlyAChangedStatusIsPublished) {
    Fixture f;
    f.assistant->refresh();
    ASSERT_TRUE(pumpUntil([&] { return f.assistant->status().has_value(); }));
    f.assistant->refresh();
    f.assistant->refresh();
    write(f.home / ".claude.json", R"({"mcpServers":{"tavrin-vantor":{}}})");
    f.assistant->refresh();
    ASSERT_TRUE(pumpUntil([&] { return f.assistant->status()->claudeCodeMCP; }));
    // Four reads were asked for and two published: the first status, which replaced an empty one,
    // and the one that found the server.
    EXPECT_EQ(f.statusChanges, 2);
}

TEST(AssistantLink, ASwitchDuringASwitchOrWithoutAToolDoesNothing) {
    // The sleep keeps the first switch running while the second toggle arrives; without it the two
    // might not overlap.
    Fixture f("sleep 1; printf '{\"mcpServers\":{\"tavrin-vantor\":{}}}' > \"$HOME/.claude.json\"");
    // Without a tool there is nothing to link to, so the switch does not even begin.
    f.assistant->toggle(std::nullopt);
    EXPECT_FALSE(f.assistant->connecting());
    f.assistant->toggle(f.tool);
    f.assistant->toggle(f.tool);
    ASSERT_TRUE(f.switched());
    EXPECT_EQ(linkActions().size(), 1u);
    // One removal and one adding make up a single connect, which clears an old server entry before
    // it adds its own. A second switch that got through would repeat them.
    EXPECT_EQ(claudeLog(f.tools), removalLogged() + addingLogged(f.link()));
}

TEST(AssistantLink, OnlyAnInstalledCopyRefreshesTheHooksAtStart) {
    // Installed means under /opt at either depth, in a snap, or in an AppImage's mount folder. A
    // build tree, /usr/bin and an unknown (empty) path do not count.
    const std::pair<std::string, bool> programs[] = {
        {"/opt/tavrin-kelvane/tavrin-kelvane", true},
        {"/opt/plorva/Tavrin Kelvane/bin/tavrin-kelvane", true},
        {"/snap/tavrin-kelvane/12/usr/bin/tavrin-kelvane", true},
        {"/tmp/.mount_TavrinQx81/usr/bin/tavrin-kelvane", true},
        {"/home/owner/src/build/Tavrin_Kelvane/tavrin-kelvane", false},
        {"/usr/bin/tavrin-kelvane", false},
        {"", false},
    };
    for (const auto& [program, installed] : programs) EXPECT_EQ(AssistantLink::installed(program), installed) << program;

    Fixture f;
    // A copy run from a build tree must leave the hooks alone, or they could end up pointing at a
    // program that the next build replaces.
    EXPECT_FALSE(f.assistant->refreshHooksAtStart("/home/owner/build/tavrin-kelvane"));
}

}  // namespace
}  // namespace assistantLinkTest
