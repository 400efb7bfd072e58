// Linking, registering and reporting in a home folder of the test's own, with a stand-in
// `claude` program: what connect, disconnect, the status and the hook refresh do to the
// assistants' files, the link and the backups.

#include "ClaudeHome.hpp"
#include "TestFolder.hpp"

#include "VantorCore/Assistant/AssistantFiles.hpp"
#include "VantorCore/Assistant/Integration.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace integrationTest {
namespace {

namespace fs = std::filesystem;
using namespace claudeHome;

// A home of the test's own with a `claude` that is found or not.
struct Home : claudeHome::Home {
    // Left empty, it stands for a machine without the program. A test may set or change it at any
    // time, as setup() looks it up late.
    std::optional<std::string> claude;

    // The lookup captures this and returns the value of claude at the moment it is called, so a
    // Setup must not outlive its Home.
    Integration::Setup setup(double timeout = 60) const {
        return Integration::Setup{Integration::Places::of(home, home / ".config"), [this] { return claude; }, timeout};
    }
    // Holds only while the home's path needs no shell quoting, because the link is joined here as
    // it is.
    std::string command() const { return link() + " hook"; }
};

const std::string claudeNotFound = "Claude Code CLI not found: MCP server not registered (hooks still added)";

TEST(Integration, ConnectInAFreshHomeLinksAndWritesTheFourGroups) {
    Home h;
    const std::vector<std::string> lines = Integration::connect(h.tool.string(), h.setup());
    // The lines come in a fixed order: the link, the server, the hooks. Nothing is said of Claude
    // Desktop, which this home does not have.
    EXPECT_EQ(lines, (std::vector<std::string>{"CLI: " + h.link() + " → " + h.tool.string(), claudeNotFound,
                                               "Claude Code: hooks added to " + h.settings().string()}));
    EXPECT_EQ(fs::read_symlink(h.link()), h.tool);
    EXPECT_EQ(readAll(h.settings()), settingsWithOurHooks(h.command()));
    // There was no settings file before, so there is nothing to back up.
    EXPECT_FALSE(fs::exists(h.settings().string() + ".bak-tavvan"));

    const Integration::Status status = Integration::status(h.setup());
    EXPECT_TRUE(status.cliLinked);
    EXPECT_TRUE(status.claudeCodeHooks);
    EXPECT_FALSE(status.claudeCodeMCP);
    // The link and the hooks are in place, yet without the registered server this does not count
    // as connected.
    EXPECT_FALSE(status.connected());
    EXPECT_FALSE(status.claudeDesktopInstalled);

    // Again: the same file, the link left as it was.
    const auto linked = fs::symlink_status(h.link());
    // The second connect must give the same lines and the same bytes, which shows that our groups
    // are replaced and not added again.
    EXPECT_EQ(Integration::connect(h.tool.string(), h.setup()), lines);
    EXPECT_EQ(readAll(h.settings()), settingsWithOurHooks(h.command()));
    EXPECT_EQ(fs::symlink_status(h.link()).type(), linked.type());
}

TEST(Integration, ConnectRegistersTheLinkThroughClaudeAndWithClaudeDesktop) {
    Home h;
    h.claude = fakeClaude(h.tools).string();
    // This folder and its file are what set this home apart from the fresh one, where Claude
    // Desktop counts as not installed.
    fs::create_directories(h.home / ".config/Claude");
    write(h.home / ".config/Claude/claude_desktop_config.json", R"({"mcpServers":{"other":{"command":"/bin/x"}},"theme":"dark"})");

    const std::vector<std::string> lines = Integration::connect(h.tool.string(), h.setup());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Claude Code: MCP server tavrin-vantor added (user scope)");
    EXPECT_EQ(lines[3], "Claude Desktop: MCP server added (restart Claude to load it)");
    // A removal is logged before the adding, so an earlier registration under the same name does
    // not stand in the way of the new one.
    EXPECT_EQ(claudeLog(h.tools), removalLogged() + addingLogged(h.link()));
    // Compared byte for byte: the other server and the theme stay, keys are sorted, the indent is
    // two spaces and the file ends with a newline.
    EXPECT_EQ(readAll(h.home / ".config/Claude/claude_desktop_config.json"),
              "{\n  \"mcpServers\": {\n    \"other\": {\n      \"command\": \"/bin/x\"\n    },\n"
              "    \"tavrin-vantor\": {\n      \"args\": [\n        \"mcp\"\n      ],\n      \"command\": \"" +
                  h.link() + "\"\n    }\n  },\n  \"theme\": \"dark\"\n}\n");

    const Integration::Status status = Integration::status(h.setup());
    EXPECT_EQ(status, (Integration::Status{true, true, true, true, true, h.claude}));
    EXPECT_TRUE(status.connected());

    const std::vector<std::string> removed = Integration::disconnect(h.setup());
    EXPECT_EQ(removed, (std::vector<std::string>{"Claude Code: MCP server removed", "Claude Code: hooks removed",
                                                 "Claude Desktop: MCP server removed"}));
    // The file itself stays, but its hooks member goes once no group is left in it.
    EXPECT_EQ(readAll(h.settings()), "{}\n");
    // symlink_status looks at the link itself. A plain exists() follows it, and would also be
    // false for a link still there but leading nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(h.link())));
    EXPECT_EQ(Integration::status(h.setup()), (Integration::Status{false, false, false, true, false, h.claude}));
}

TEST(Integration, ForeignSettingsSurviveInTheLinkedFileWhichKeepsItsMode) {
    Home h;
    const fs::path real = h.folder / "dotfiles/claude-settings.json";
    const std::string foreign =
        R"({"model":"opus","env":{"PATH":"/usr/bin"},"hooks":{"PreToolUse":[{"matcher":"Bash","hooks":[{"type":"command","command":"/usr/bin/lint"}]}],"Stop":[{"hooks":[{"type":"command","command":"/usr/bin/chime"}]}]}})";
    write(real, foreign, fs::perms(0600));
    fs::create_directories(h.settings().parent_path());
    // The settings path is a link into another folder. Replacing the path itself would cut that
    // link and leave the real file stale, so the edit has to reach the target, with its mode kept.
    fs::create_symlink(real, h.settings());

    Integration::connect(h.tool.string(), h.setup());
    EXPECT_TRUE(fs::is_symlink(h.settings()));
    EXPECT_EQ(modeOf(real), 0600u);
    const nlohmann::json written = nlohmann::json::parse(readAll(real));
    EXPECT_EQ(written["model"], "opus");
    EXPECT_EQ(written["env"]["PATH"], "/usr/bin");
    EXPECT_EQ(written["hooks"]["Stop"][0]["hooks"][0]["command"], "/usr/bin/chime");
    // The foreign lint group plus two of ours, the foreign one first.
    ASSERT_EQ(written["hooks"]["PreToolUse"].size(), 3u);
    EXPECT_EQ(written["hooks"]["PreToolUse"][0]["hooks"][0]["command"], "/usr/bin/lint");
    EXPECT_NE(readAll(real).find("\"PATH\": \"/usr/bin\""), std::string::npos) << "slashes stay unescaped";

    // The backup lies beside the link, not beside the real file, and holds the original bytes with
    // the original mode.
    const fs::path backup = h.settings().string() + ".bak-tavvan";
    EXPECT_EQ(readAll(backup), foreign);
    EXPECT_EQ(modeOf(backup), 0600u);
    // Before this call the file holds our hooks, so a backup made again now would lose the owner's
    // original. The file is compared as parsed JSON because its layout was changed by the writing.
    Integration::disconnect(h.setup());
    EXPECT_EQ(readAll(backup), foreign) << "the backup is never rewritten";
    EXPECT_EQ(nlohmann::json::parse(readAll(real)), nlohmann::json::parse(foreign));
    EXPECT_EQ(modeOf(real), 0600u);
}

TEST(Integration, ASettingsFileThatCannotBeEditedStopsTheConnectBeforeAnyChange) {
    // Nesting deeper than 64 levels is not read: such a file counts as one that is not JSON.
    const std::string deep = "{\"hooks\":{},\"x\":" + std::string(64, '[') + std::string(64, ']') + "}";
    // The why is only the beginning of the reason, as the parser's own words follow the open
    // parenthesis.
    struct Case {
        std::string bytes;
        std::string why;
    };
    // In the last row the outer object is one level and the 64 arrays bring it to 65, one more
    // than is read.
    const Case cases[] = {
        {"{\"hooks\": {", "it is not valid JSON ("},
        {"[1,2,3]", "it holds no JSON object"},
        {"\"text\"", "it holds no JSON object"},
        {deep, "it is not valid JSON ("},
    };
    for (const Case& c : cases) {
        Home h;
        // The program can be found here, so an empty log below means it was never called, not that
        // it was missing.
        h.claude = fakeClaude(h.tools).string();
        write(h.settings(), c.bytes);
        const Integration::ConnectReport report = Integration::connectReport(h.tool.string(), h.setup());
        EXPECT_TRUE(report.refused) << c.bytes;
        ASSERT_EQ(report.lines.size(), 1u) << c.bytes;
        // rfind with position 0 can match only at the start, so a result of 0 means that the line
        // begins with this text.
        EXPECT_EQ(report.lines[0].rfind("Claude Code: could not read " + h.settings().string() + ": " + c.why, 0), 0u)
            << report.lines[0];
        EXPECT_EQ(readAll(h.settings()), c.bytes);
        EXPECT_FALSE(fs::exists(h.settings().string() + ".bak-tavvan"));
        EXPECT_FALSE(fs::exists(fs::symlink_status(h.link()))) << "no link either";
        EXPECT_EQ(claudeLog(h.tools), "") << "and no server registered";
        EXPECT_EQ(Integration::status(h.setup()), (Integration::Status{false, false, false, false, false, h.claude}));
    }

    // A link to something that is not JSON, a named pipe and a folder in its place: named
    // with what stands there, and the pipe is never waited on.
    Home h;
    const fs::path notes = h.folder / "notes.txt";
    write(notes, "plain words\n");
    fs::create_directories(h.settings().parent_path());
    fs::create_symlink(notes, h.settings());
    // The message must name both the link and its target, as the owner has to mend the target.
    Integration::ConnectReport report = Integration::connectReport(h.tool.string(), h.setup());
    EXPECT_TRUE(report.refused);
    EXPECT_EQ(report.lines[0].rfind("Claude Code: could not read " + h.settings().string() + ": a link to " +
                                        notes.string() + ": it is not valid JSON (", 0), 0u)
        << report.lines[0];
    EXPECT_EQ(readAll(notes), "plain words\n");
    EXPECT_TRUE(fs::is_symlink(h.settings()));

    fs::remove(h.settings());
    // Opening a named pipe to read normally blocks until someone opens it to write, and nobody
    // does here. What stands at the path must therefore be known before it is read, or this test
    // would hang.
    ASSERT_EQ(::mkfifo(h.settings().c_str(), 0600), 0);
    report = Integration::connectReport(h.tool.string(), h.setup());
    EXPECT_TRUE(report.refused);
    EXPECT_EQ(report.lines, (std::vector<std::string>{"Claude Code: could not read " + h.settings().string() +
                                                      ": it is a named pipe, not a file; nothing was changed"}));
    EXPECT_TRUE(fs::is_fifo(h.settings()));

    fs::remove(h.settings());
    fs::create_directories(h.settings());
    EXPECT_EQ(Integration::connect(h.tool.string(), h.setup()),
              (std::vector<std::string>{"Claude Code: could not read " + h.settings().string() +
                                        ": it is a folder, not a file; nothing was changed"}));
    // The link is looked for after all three refusals, so none of them may have made it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(h.link())));
}

TEST(Integration, OnlyALinkOrAFileAtTheLinksPlaceIsReplaced) {
    Home h;
    fs::create_directories(h.home / ".local/bin");
    // The old target need not exist: a link is replaced wherever it leads.
    fs::create_symlink("/usr/bin/elsewhere", h.link());
    EXPECT_EQ(Integration::connect(h.tool.string(), h.setup())[0], "CLI: " + h.link() + " → " + h.tool.string());
    EXPECT_EQ(fs::read_symlink(h.link()), h.tool);

    // The link goes first, because an ordinary write to its path would land in the tool it leads
    // to.
    fs::remove(h.link());
    write(h.link(), "an old copy");
    Integration::connect(h.tool.string(), h.setup());
    EXPECT_EQ(fs::read_symlink(h.link()), h.tool);

    // A folder stays, and nothing else is done: no hook may call a link that is not there.
    Integration::disconnect(h.setup());
    // The inner folder makes this one non-empty, so any removal would show in the last check of
    // this test. The disconnect before it has cleared the link away to make room.
    fs::create_directories(fs::path(h.link()) / "kept");
    const std::string settings = readAll(h.settings());
    const Integration::ConnectReport report = Integration::connectReport(h.tool.string(), h.setup());
    EXPECT_TRUE(report.refused);
    EXPECT_EQ(report.lines, (std::vector<std::string>{"CLI link failed: " + h.link() +
                                                      " is not a link or a file; nothing was changed"}));
    EXPECT_EQ(readAll(h.settings()), settings);
    // Disconnecting must leave the folder alone too, although it stands exactly where the link
    // would be.
    Integration::disconnect(h.setup());
    EXPECT_TRUE(fs::is_directory(fs::path(h.link()) / "kept"));
}

TEST(Integration, AHangingMcpAddIsKilledWithItsGroupAtTheLimit) {
    Home h;
    // It speaks, leaves a child behind in its group, then never answers.
    h.claude = fakeClaude(h.tools, "echo 'registering...'; sleep 300 & echo $! > \"$(dirname \"$0\")/child\"; wait").string();
    const auto started = std::chrono::steady_clock::now();
    // With a limit of 2 seconds, what the program said before it fell silent is still reported,
    // followed by the limit. The hooks are added all the same.
    const std::vector<std::string> lines = Integration::connect(h.tool.string(), h.setup(2));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Claude Code: mcp add failed: registering... (no answer in 2 s)");
    EXPECT_EQ(lines[2], "Claude Code: hooks added to " + h.settings().string());
    // A loose bound: far below the 300 seconds the child sleeps, yet with room for a slow machine
    // beyond the limit of 2.
    EXPECT_LT(took, 20);
    const pid_t child = std::stoi(readAll(h.tools / "child"));
    // Signal 0 sends nothing and only asks whether the process exists. A killed child that nobody
    // has collected yet still exists as a zombie, so the state Z after the name in its /proc entry
    // counts as gone too.
    auto gone = [&] {
        return ::kill(child, 0) != 0 || readAll("/proc/" + std::to_string(child) + "/stat").find(") Z ") != std::string::npos;
    };
    // Polls up to 3000 times 20 ms, about a minute, since the child's end is not tied to the
    // moment connect returns.
    for (int wait = 0; wait < 3000 && !gone(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(gone()) << "the child it left in its group is killed too";
}

TEST(Integration, AFailedMcpAddReportsEverythingItSaid) {
    Home h;
    // One line goes to each stream, and the report must hold both in the order they were written,
    // without the final newline.
    h.claude = fakeClaude(h.tools, "echo 'error: not logged in'; echo 'run claude login' >&2; exit 1").string();
    EXPECT_EQ(Integration::connect(h.tool.string(), h.setup())[1],
              "Claude Code: mcp add failed: error: not logged in\nrun claude login");
    // A path that is given but cannot be run is a failed adding, not the "not found" line for a
    // missing program.
    h.claude = (h.tools / "missing").string();
    EXPECT_EQ(Integration::connect(h.tool.string(), h.setup())[1],
              "Claude Code: mcp add failed: cannot run " + (h.tools / "missing").string());
}

TEST(Integration, TheStatusReadsEachPartOnItsOwn) {
    Home h;
    fs::create_directories(h.home / ".local/bin");
    fs::create_symlink(h.folder / "gone", h.link());
    // The name stands under a project and at the top level. The table below shows that only the
    // top-level entry makes the server count.
    write(h.home / ".claude.json", R"({"projects":{"/p":{"mcpServers":{"tavrin-vantor":{}}}},"mcpServers":{"tavrin-vantor":{"command":"x"}}})");
    Integration::Status status = Integration::status(h.setup());
    EXPECT_FALSE(status.cliLinked) << "a link leading nowhere";
    EXPECT_TRUE(status.claudeCodeMCP);
    EXPECT_FALSE(status.connected()) << "without the hooks";
    EXPECT_FALSE(status.claudeCLI);

    // The key's presence decides, so even a null value counts, but mcpServers must be an object in
    // a root object with nothing after it. In the depth rows the outer object adds one level: 63
    // arrays make 64 and are read, 64 make 65 and are not.
    const std::pair<std::string, bool> documents[] = {
        {R"({"projects":{"/p":{"mcpServers":{"tavrin-vantor":{}}}}})", false},  // only a project's
        {R"({"mcpServers":{"tavrin-vantor":null}})", true},
        {R"({"mcpServers":{"tavrin-vantor":{}},"mcpServers":[]})", false},    // the last member wins
        {R"({"mcpServers":["tavrin-vantor"]})", false},
        {R"({"mcpServers":{"tavrin-vantor":{}}} trailing)", false},
        {R"([{"mcpServers":{"tavrin-vantor":{}}}])", false},
        // 64 levels are read, and a document deeper than that is not.
        {R"({"mcpServers":{"tavrin-vantor":{}},"x":)" + std::string(63, '[') + std::string(63, ']') + "}", true},
        {R"({"mcpServers":{"tavrin-vantor":{}},"x":)" + std::string(64, '[') + std::string(64, ']') + "}", false},
    };
    for (const auto& [document, found] : documents) {
        write(h.home / ".claude.json", document);
        EXPECT_EQ(Integration::hasServer(h.home / ".claude.json", "tavrin-vantor"), found) << document;
    }
    // A path that cannot be read as a file gives false and must not throw.
    EXPECT_FALSE(Integration::hasServer(h.home, "tavrin-vantor")) << "a folder";
}

TEST(Integration, TheRefreshRewritesOnlyAnIncompleteSetOfOursWhileTheLinkExists) {
    Home h;
    // Never connected: nothing is written.
    write(h.settings(), R"({"model":"opus"})");
    // There is no link yet, which marks a home that was never connected. The file must keep its
    // very bytes, not just its meaning.
    Integration::refreshHooks(Integration::Places::of(h.home, h.home / ".config"));
    EXPECT_EQ(readAll(h.settings()), R"({"model":"opus"})");

    // An older set without the simulator group, the link in place: brought up to date.
    Integration::connect(h.tool.string(), h.setup());
    nlohmann::json settings = nlohmann::json::parse(readAll(h.settings()));
    // Dropping the second group makes the set incomplete, which is what calls for a rewrite. The
    // old path set next does not by itself, as the end of this test shows.
    settings["hooks"]["PreToolUse"].erase(1);
    settings["hooks"]["SessionStart"][0]["hooks"][0]["command"] = "/old/place/tavvan hook";
    const std::string older = Integration::serialised(settings);
    write(h.settings(), older);
    // The set is incomplete, but hooks written now would call a link that does not exist.
    fs::remove(h.link());
    Integration::refreshHooks(Integration::Places::of(h.home, h.home / ".config"));
    EXPECT_EQ(readAll(h.settings()), older) << "without the link nothing changes";
    fs::create_symlink(h.tool, h.link());
    Integration::refreshHooks(Integration::Places::of(h.home, h.home / ".config"));
    // The expected hooks are a whole fresh set: the missing group is back and the old path under
    // SessionStart now leads to the link. The model stays.
    settings["hooks"] = nlohmann::json::parse(settingsWithOurHooks(h.command()))["hooks"];
    EXPECT_EQ(nlohmann::json::parse(readAll(h.settings())), settings);

    // A complete set with an older path stays as it is.
    settings["hooks"]["SessionStart"][0]["hooks"][0]["command"] = "/old/place/tavvan hook";
    // The same old path as before, now in a complete set, so nothing may be written.
    write(h.settings(), Integration::serialised(settings));
    Integration::refreshHooks(Integration::Places::of(h.home, h.home / ".config"));
    EXPECT_EQ(readAll(h.settings()), Integration::serialised(settings));
}

TEST(Integration, ARelinkLeadsALinkToAFormerCopyToTheRunningOne) {
    TestFolder folder;
    const fs::path root = folder / "opt";
    const fs::path bundle = root / "tavrin-kelvane-2.0";
    const fs::path tool = bundle / "bin/tavvan";
    write(tool, "#!/bin/sh\n", fs::perms(0755));
    // This older release is really there, which is the only difference from the 1.9 row in the
    // table below.
    write(root / "tavrin-kelvane-1.8/bin/tavvan", "#!/bin/sh\n", fs::perms(0755));
    fs::create_directories(folder / "bin");
    const std::string link = (folder / "bin/tavvan").string();
    const std::vector<std::string> roots = {"/opt", root.string()};

    struct Case {
        fs::path destination;
        bool relinked;
    };
    // A link to the former name is taken over wherever it leads, provided it ends in bin/tavvan.
    // One to the present name is taken over only if it names a release, that release is gone, and
    // it lay in the same folder as the running copy. The unversioned name is left alone, though
    // nothing exists there either.
    const Case cases[] = {
        {root / "tavrin-vantor-1.4/bin/tavvan", true},           // a copy of the former name
        {"/elsewhere/tavrin-vantor/bin/tavvan", true},           // through the former name's link
        {root / "tavrin-kelvane-1.9/bin/tavvan", true},          // a release an update removed
        {root / "tavrin-kelvane-1.8/bin/tavvan", false},         // a release that is still there
        {folder / "other/tavrin-kelvane-1.9/bin/tavvan", false}, // gone, but not beside this copy
        {root / "tavrin-kelvane/bin/tavvan", false},             // the installed link follows updates
        {tool, false},                                           // already there
        {root / "tavrin-vantor-1.4/tavvan", false},
        {"/usr/bin/tavvan", false},
    };
    for (const Case& c : cases) {
        // create_symlink fails if something already stands at the path. Removing what is not
        // there, as in the first round, is no error.
        fs::remove(link);
        fs::create_symlink(c.destination, link);
        EXPECT_EQ(Integration::relinkFromOldName(bundle.string(), link, roots), c.relinked) << c.destination;
        // read_symlink gives the stored target without resolving it, so targets that do not exist
        // can be compared as well.
        EXPECT_EQ(fs::read_symlink(link), c.relinked ? tool : c.destination) << c.destination;
    }

    // Only the running copy's release folder in one of the roots, holding its tool, takes the link.
    const fs::path former = root / "tavrin-vantor-1.4/bin/tavvan";
    // Each folder gets a tool that can be run, so the refusal can only come from the folder: the
    // former name, an unrelated name, or the right name outside the roots.
    for (const fs::path& other : {root / "tavrin-vantor-2.0", root / "Other", folder / "tavrin-kelvane-2.0"}) {
        write(other / "bin/tavvan", "#!/bin/sh\n", fs::perms(0755));
        fs::remove(link);
        fs::create_symlink(former, link);
        EXPECT_FALSE(Integration::relinkFromOldName(other.string(), link, roots)) << other;
        EXPECT_EQ(fs::read_symlink(link), former);
    }
    // The tool still exists but has lost its execute bits, and that alone must keep the link where
    // it is.
    fs::permissions(tool, fs::perms(0644));
    EXPECT_FALSE(Integration::relinkFromOldName(bundle.string(), link, roots)) << "no tool to run in the new folder";
    EXPECT_EQ(fs::read_symlink(link), former);
    fs::remove(link);
    // The bits are restored so that the next refusal is due only to the plain file standing in the
    // link's place.
    fs::permissions(tool, fs::perms(0755));
    write(link, "not a link");
    EXPECT_FALSE(Integration::relinkFromOldName(bundle.string(), link, roots));
    EXPECT_EQ(readAll(link), "not a link");
    // One entry in the folder, the file itself, means that no temporary link from the replacing
    // was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "bin"), fs::directory_iterator()), 1) << "nothing left beside it";
}

}  // namespace
}  // namespace integrationTest
