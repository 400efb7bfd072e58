// `tavvan connect`, `disconnect` and `connection` run from outside in a home folder of the
// test's own: what they print, the settings file they leave byte for byte, the stand-in
// `claude` they call, and what an assistant starting the registered server gets.

#include "ClaudeHome.hpp"
#include "TestFolder.hpp"
#include "tavvan/FedTavvan.hpp"
#include "tavvan/HookFixture.hpp"

#include "Platform/ProgramPath.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>

namespace connectCommandsTest {
namespace {

namespace fs = std::filesystem;
using namespace claudeHome;
using tavvantest::runTavvan;

// Resolved of links, because the tests compare it with the link's target and with the path that
// connect prints. It is computed before main, and a missing binary throws there.
const std::string tavvan = fs::canonical(TAVVAN_BINARY).string();

// A home, and a PATH that holds the given folder first, then the system's programs.
struct Home {
    // Declared first because members are built in this order, and both home and tools are paths
    // inside it.
    TestFolder folder;
    fs::path home;
    fs::path tools = folder / "tools";

    // `under` may have several levels and blanks, such as "x y/h"; the folders between are made
    // too.
    explicit Home(const std::string& under = "home") : home(folder / under) {
        fs::create_directories(home);
        fs::create_directories(tools);
    }
    std::map<std::string, std::string> env() const {
        return {{"HOME", home.string()}, {"PATH", tools.string() + ":/usr/bin:/bin"}};
    }
    std::string link() const { return (home / ".local/bin/tavvan").string(); }
    fs::path settings() const { return home / ".claude/settings.json"; }

    // Folders a test closed are opened again, so that the folder can be removed.
    ~Home() {
        // A destructor must not throw, so errors go to `ignored`. This body runs before the
        // members are destroyed, so the folders are open by the time TestFolder goes.
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(folder.path(), ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored)) {
            // The walk enters a folder on the increment after visiting it, so rights added here
            // are in place before its contents are read. Links are passed over because
            // fs::permissions would follow them and change a folder outside the test's own.
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
};

// Everything under `root` by path: each entry's mode and its bytes, or a link's target.
std::map<std::string, std::string> everything(const fs::path& root) {
    // The owner is left out of what is recorded: runAsOwner may hand the whole tree to another
    // user between two snapshots, and that must not count as a change.
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        // lstat describes a link itself, so a link swapped for a copy of its target shows up as a
        // different mode.
        if (::lstat(entry.path().c_str(), &st) != 0) continue;
        std::string what = std::to_string(st.st_mode);
        if (S_ISLNK(st.st_mode)) what += " → " + fs::read_symlink(entry.path()).string();
        if (S_ISREG(st.st_mode)) what += " " + readAll(entry.path());
        entries[entry.path().string()] = what;
    }
    return entries;
}

// Runs tavvan as the owner of the test's folder would, with every place it may look at
// inside that folder. Root writes into read-only folders all the same, so as root the
// folder is handed to another user and the program runs as that user.
tavvantest::Ran runAsOwner(const Home& h, const std::vector<std::string>& arguments) {
    // Each variable gets a folder of its own name, so XDG_CONFIG_HOME becomes
    // places/XDG_CONFIG_HOME under the test's folder. desktopConfig builds its path on that
    // layout.
    std::map<std::string, std::string> env = h.env();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TAVVAN_STORE_DIR"})
        env[name] = (h.folder / "places" / name).string();
    if (::geteuid() != 0) return runTavvan(arguments, env);
    constexpr uid_t nobody = 65534;
    // The recursive walk below doesn't yield its own starting folder, so that one is handed over
    // separately. lchown changes a link and not its target; otherwise a ~/.local/bin/tavvan link
    // would pass the real binary to the other user.
    EXPECT_EQ(::lchown(h.folder.path().c_str(), nobody, nobody), 0);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(h.folder.path()))
        EXPECT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0) << entry.path();
    // Changing the user id alone would keep root's group and supplementary groups, hence the other
    // two options. The "--" ends setpriv's options, so whatever follows belongs to tavvan.
    std::vector<std::string> asNobody = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", tavvan};
    asNobody.insert(asNobody.end(), arguments.begin(), arguments.end());
    return runTavvan(asNobody, env, "/usr/bin/setpriv");
}

// Holds for runs through runAsOwner; Home::env() sets no XDG_CONFIG_HOME.
fs::path desktopConfig(const Home& h) { return h.folder / "places/XDG_CONFIG_HOME/Claude/claude_desktop_config.json"; }

TEST(ConnectCommands, AFreshHomeWithoutClaudeGetsTheLinkAndTheHooks) {
    Home h;
    // Run through a link of its own: the resolved program is what gets linked.
    const fs::path viaLink = h.folder / "tavvan-link";
    fs::create_symlink(tavvan, viaLink);
    const auto ran = runTavvan({"connect"}, h.env(), viaLink.string());
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "CLI: " + h.link() + " → " + tavvan +
                           "\nClaude Code CLI not found: MCP server not registered (hooks still added)\n"
                           "Claude Code: hooks added to " + h.settings().string() + "\n");
    EXPECT_EQ(fs::read_symlink(h.link()), tavvan);
    const std::string expected = settingsWithOurHooks(h.link() + " hook");
    EXPECT_EQ(readAll(h.settings()), expected);
    EXPECT_FALSE(fs::exists(h.settings().string() + ".bak-tavvan"));

    // A second connect must find its own hooks and leave the file byte for byte, without adding
    // them twice.
    EXPECT_EQ(runTavvan({"connect"}, h.env()).status, 0);
    EXPECT_EQ(readAll(h.settings()), expected);
    EXPECT_EQ(runTavvan({"connection"}, h.env()).out,
              "CLI link: true, Claude Code MCP: false, hooks: true, Claude Desktop: not installed, claude CLI: not found\n");
}

TEST(ConnectCommands, AHomeWithABlankGetsAQuotedHookThatAShellRuns) {
    // The blank ends up in the link's path, which an unquoted hook command would have a shell
    // split into two words at "x".
    Home h("x y/h");
    EXPECT_EQ(runTavvan({"connect"}, h.env()).status, 0);
    const std::string command = "'" + h.link() + "' hook";
    EXPECT_EQ(readAll(h.settings()), settingsWithOurHooks(command));

    tavvantest::Feed feed;
    feed.input = tavvantest::hookInput("UserPromptSubmit", "", "");
    // The command string goes to a shell exactly as it stands in the settings, with the hook's
    // input on standard input, so wrong quoting would show as a failed start.
    const auto hook = tavvantest::runTavvanFed({"-c", command}, feed, h.env(), "/bin/sh");
    EXPECT_EQ(hook.status, 0) << hook.err;
    EXPECT_EQ(hook.err, "");

    EXPECT_NE(runTavvan({"connection"}, h.env()).out.find(", hooks: true,"), std::string::npos);
    const auto removed = runTavvan({"disconnect"}, h.env());
    EXPECT_EQ(removed.out, "Claude Code: hooks removed\n");
    // The file held nothing but the hooks, so an empty object is left; disconnect doesn't delete
    // the file.
    EXPECT_EQ(readAll(h.settings()), "{}\n");
    // fs::exists on the path alone would follow the link and miss one left dangling;
    // symlink_status looks at the link itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(h.link())));
}

TEST(ConnectCommands, ClaudeRegistersTheLinkAndAnAssistantStartingItFindsTheTools) {
    Home h;
    const fs::path claude = fakeClaude(h.tools);
    const auto ran = runTavvan({"connect"}, h.env());
    EXPECT_EQ(ran.status, 0);
    EXPECT_NE(ran.out.find("\nClaude Code: MCP server tavrin-vantor added (user scope)\n"), std::string::npos) << ran.out;
    // Connect asks claude to remove the server before adding it, even on a first run, so an
    // earlier registration can't get in the way of the new one.
    EXPECT_EQ(claudeLog(h.tools), removalLogged() + addingLogged(h.link()));
    EXPECT_EQ(runTavvan({"connection"}, h.env()).out,
              "CLI link: true, Claude Code MCP: true, hooks: true, Claude Desktop: not installed, claude CLI: " +
                  claude.string() + "\n");

    // The command and arguments are read back from the registration and passed to the client, so
    // what gets started is what an assistant would start, not a path the test put together.
    const nlohmann::json server = nlohmann::json::parse(readAll(h.home / ".claude.json"))["mcpServers"]["tavrin-vantor"];
    std::vector<std::string> arguments = {TAVRIN_FIXTURES "/../mcp-client/list-tools.mjs",
                                          server["command"].get<std::string>()};
    for (const auto& argument : server["args"]) arguments.push_back(argument.get<std::string>());
    const std::string node = ProgramPath::find("node");
    ASSERT_FALSE(node.empty()) << "node is not installed";
    const auto listed = runTavvan(arguments, h.env(), node);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("system_status\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("wait_for_capacity\n"), std::string::npos) << listed.out;

    EXPECT_EQ(runTavvan({"disconnect"}, h.env()).out, "Claude Code: MCP server removed\nClaude Code: hooks removed\n");
    // The log covers the whole test: connect's removal and adding, then disconnect's removal. The
    // status query and the client's run in between left no entry.
    EXPECT_EQ(claudeLog(h.tools), removalLogged() + addingLogged(h.link()) + removalLogged());
}

TEST(ConnectCommands, ClaudeDesktopIsReportedByItsConfigurationFolder) {
    Home h;
    const fs::path config = h.folder / "config";
    auto env = h.env();
    env["XDG_CONFIG_HOME"] = config.string();
    // An empty Claude folder is enough to move the report from "not installed" to "not connected";
    // the configuration file needn't exist yet.
    fs::create_directories(config / "Claude");
    EXPECT_NE(runTavvan({"connection"}, env).out.find("Claude Desktop: not connected,"), std::string::npos);
    const auto ran = runTavvan({"connect"}, env);
    EXPECT_NE(ran.out.find("\nClaude Desktop: MCP server added (restart Claude to load it)\n"), std::string::npos);
    EXPECT_NE(runTavvan({"connection"}, env).out.find("Claude Desktop: connected,"), std::string::npos);
}

TEST(ConnectCommands, ASettingsFileItCannotReadFailsTheConnectAndStaysAsItWas) {
    const std::string broken = "{\"hooks\": {\"PreToolUse\": [";
    // Valid JSON, yet an array and not an object, so it is refused just like the truncated text
    // above.
    const std::string list = "[1,2,3]";
    for (const std::string* bytes : {&broken, &list}) {
        Home h;
        fakeClaude(h.tools);
        write(h.settings(), *bytes);
        const auto ran = runTavvan({"connect"}, h.env());
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "");
        // rfind with position 0 matches only at the start, so this is a prefix check; what follows
        // the colon depends on what is wrong with the file.
        EXPECT_EQ(ran.err.rfind("Claude Code: could not read " + h.settings().string() + ": ", 0), 0u) << ran.err;
        EXPECT_EQ(readAll(h.settings()), *bytes);
        EXPECT_FALSE(fs::exists(fs::symlink_status(h.link())));
        // An empty log and no link show that the settings are checked before the first step is
        // taken, not after claude has been called.
        EXPECT_EQ(claudeLog(h.tools), "");
    }

    // A named pipe: nobody writes to it, and the connect does not wait for anyone to.
    Home h;
    fs::create_directories(h.settings().parent_path());
    // Opening a pipe for reading normally blocks until a writer appears, so connect has to learn
    // the file's type before it reads.
    ASSERT_EQ(::mkfifo(h.settings().c_str(), 0600), 0);
    tavvantest::Feed feed;
    const auto ran = tavvantest::runTavvanFed({"connect"}, feed, h.env());
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "Claude Code: could not read " + h.settings().string() +
                           ": it is a named pipe, not a file; nothing was changed\n");
    EXPECT_TRUE(fs::is_fifo(h.settings()));

    // A link to a file that is not JSON: both named, the file untouched.
    fs::remove(h.settings());
    const fs::path notes = h.folder / "notes.txt";
    write(notes, "plain words\n");
    fs::create_symlink(notes, h.settings());
    const auto linked = runTavvan({"connect"}, h.env());
    EXPECT_EQ(linked.status, 1);
    EXPECT_NE(linked.err.find(h.settings().string() + ": a link to " + notes.string() + ": it is not valid JSON"),
              std::string::npos)
        << linked.err;
    EXPECT_EQ(readAll(notes), "plain words\n");
    // The status query still answers with this unreadable settings file in place and counts the
    // hooks as absent.
    EXPECT_EQ(runTavvan({"connection"}, h.env()).out,
              "CLI link: false, Claude Code MCP: false, hooks: false, Claude Desktop: not installed, claude CLI: not found\n");
}

TEST(ConnectCommands, AStepThatCannotBeTakenFailsTheConnectBeforeAnyChange) {
    // Root isn't stopped by folder modes, so as root these cases depend on runAsOwner switching
    // user through setpriv.
    if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "as root this needs setpriv";
    const std::string notWritable = " is not writable (Permission denied); nothing was changed\n";
    struct Case {
        std::string name;
        std::function<void(const Home&)> prepare;
        std::function<std::string(const Home&)> said;  // standard error, whole; "*" the parser's words
    };
    auto as = [](const std::string& text, const std::string& pattern) {
        const std::size_t any = pattern.find('*');
        if (any == std::string::npos) return text == pattern;
        const std::string before = pattern.substr(0, any), after = pattern.substr(any + 1);
        // The length check keeps the two halves from sharing characters: with pattern "ab*b", the
        // text "ab" both starts with "ab" and ends with "b", but 2 is less than 2 + 1, so it
        // doesn't match.
        return text.size() >= before.size() + after.size() && text.starts_with(before) && text.ends_with(after);
    };
    const Case cases[] = {
        {"a settings file in a read-only folder",
         [](const Home& h) {
             write(h.settings(), "{\"model\": \"opus\"}\n");
             // Mode 0555 lets the folder be listed and entered but no entry be made, renamed or
             // removed in it. The settings file itself stays writable, and the refusal names the
             // folder.
             fs::permissions(h.settings().parent_path(), fs::perms(0555));
         },
         [&](const Home& h) {
             return "Claude Code: cannot change " + h.settings().string() + ": " +
                    h.settings().parent_path().string() + notWritable;
         }},
        {"a linked settings file whose first backup has no room beside the link",
         [](const Home& h) {
             // The real file lies in a writable folder; it is the folder holding the link that
             // refuses, so checking the target's folder alone would not be enough.
             write(h.folder / "dotfiles/settings.json", "{}");
             fs::create_directories(h.settings().parent_path());
             fs::create_symlink(h.folder / "dotfiles/settings.json", h.settings());
             fs::permissions(h.settings().parent_path(), fs::perms(0555));
         },
         [&](const Home& h) {
             return "Claude Code: cannot change " + h.settings().string() + ": " +
                    h.settings().parent_path().string() + notWritable;
         }},
        {"a broken Claude Desktop configuration",
         [](const Home& h) { write(desktopConfig(h), "{\"mcpServers\": {"); },
         [](const Home& h) {
             return "Claude Desktop: could not read " + desktopConfig(h).string() +
                    ": it is not valid JSON (*); nothing was changed\n";
         }},
        {"Claude Desktop's configuration in a read-only folder",
         [](const Home& h) {
             write(desktopConfig(h), "{}");
             fs::permissions(desktopConfig(h).parent_path(), fs::perms(0555));
         },
         [&](const Home& h) {
             return "Claude Desktop: cannot change " + desktopConfig(h).string() + ": " +
                    desktopConfig(h).parent_path().string() + notWritable;
         }},
        {"a read-only ~/.local/bin",
         [](const Home& h) {
             fs::create_directories(h.home / ".local/bin");
             fs::permissions(h.home / ".local/bin", fs::perms(0555));
         },
         [&](const Home& h) { return "CLI link failed: cannot make " + h.link() + ": " + h.home.string() + "/.local/bin" + notWritable; }},
        {"a read-only ~/.local that has no bin yet",
         [](const Home& h) {
             fs::create_directories(h.home / ".local");
             // The folder named in the message is the nearest one that exists: bin is still to be
             // made, so ~/.local is what has to be writable.
             fs::permissions(h.home / ".local", fs::perms(0555));
         },
         [&](const Home& h) { return "CLI link failed: cannot make " + h.link() + ": " + h.home.string() + "/.local" + notWritable; }},
        {"a file where ~/.local/bin goes",
         [](const Home& h) { write(h.home / ".local/bin", "not a folder"); },
         [](const Home& h) {
             return "CLI link failed: cannot make " + h.link() + ": " + h.home.string() +
                    "/.local/bin is not a folder; nothing was changed\n";
         }},
        {"a folder where the link goes",
         [](const Home& h) { fs::create_directories(h.link() + "/kept"); },
         [](const Home& h) { return "CLI link failed: " + h.link() + " is not a link or a file; nothing was changed\n"; }},
    };
    for (const Case& c : cases) {
        Home h;
        // Everything else a connect needs is in place: a claude to call, its configuration and a
        // Claude Desktop folder. The obstacle prepared next is then the one reason to fail.
        fakeClaude(h.tools);
        write(h.home / ".claude.json", "{}");
        fs::create_directories(desktopConfig(h).parent_path());
        // Runs after the common set-up because it may close a folder that the set-up writes to,
        // and before the snapshot so that its own changes aren't counted.
        c.prepare(h);
        const auto before = everything(h.folder.path());
        const auto ran = runAsOwner(h, {"connect"});
        EXPECT_EQ(ran.status, 1) << c.name;
        EXPECT_EQ(ran.out, "") << c.name;
        EXPECT_PRED2(as, ran.err, c.said(h)) << c.name;
        // No link, no hook, no server, no backup: every file as it was (the stand-in claude
        // would have left its log).
        EXPECT_EQ(everything(h.folder.path()), before) << c.name;
    }
}

TEST(ConnectCommands, AReadOnlyFolderIsNoHindranceWhereNothingInItChanges) {
    if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "as root this needs setpriv";
    Home h;
    fs::create_directories(h.home / ".local/bin");
    // The link already points at the resolved program, so connect has nothing to write in this
    // folder and its mode must not matter. The hooks still go into ~/.claude, which is writable.
    fs::create_symlink(tavvan, h.link());
    fs::permissions(h.home / ".local/bin", fs::perms(0555));
    const auto ran = runAsOwner(h, {"connect"});
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out.rfind("CLI: " + h.link() + " → " + tavvan + "\n", 0), 0u) << ran.out;
    EXPECT_EQ(readAll(h.settings()), settingsWithOurHooks(h.link() + " hook"));
}

TEST(ConnectCommands, AFailedRegistrationFailsTheConnect) {
    Home h;
    fakeClaude(h.tools, "echo 'error: not logged in'; exit 1");
    const auto ran = runTavvan({"connect"}, h.env());
    EXPECT_EQ(ran.status, 1);
    // A failure at this point doesn't stop or undo the other steps: the link is made and the hooks
    // are added, and the exit status alone marks the connect as failed. Unreadable settings, by
    // contrast, stop it before any step.
    EXPECT_EQ(ran.out, "CLI: " + h.link() + " → " + tavvan +
                           "\nClaude Code: mcp add failed: error: not logged in\n"
                           "Claude Code: hooks added to " + h.settings().string() + "\n");
}

}  // namespace
}  // namespace connectCommandsTest
