#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Base64.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "TermCore/Host/Waiting.hpp"
#include "TermCore/Gateway/RemoteTerminal.hpp"
#include "TermCore/Host/FakeHost.hpp"
#include "MarkedProcesses.hpp"
#include "TermHostProcess.hpp"
#include "TestFolder.hpp"
#include "tavvan/ClaudeRemoteServer.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <csignal>
#include <sstream>

namespace claudeRemoteServerTest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A connected assistant: the connector on, one grant, a home with an allowed folder.
class ClaudeRemoteServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(work);
        ::setenv("HOME", home.c_str(), 1);
        RemoteIdentity::setFolderOverride(home / "remote");
        settings.enabled = true;
        settings.folders = std::vector<std::string>{work.string()};
        settings.name = "Build Box";
        ClaudeRemote::saveSettings(settings);
        ClaudeRemote::addGrant(grant, ClaudeRemote::Approval{"a", "Claude", "claude.ai", RemoteIdentity::now()});
    }
    void TearDown() override { RemoteIdentity::setFolderOverride(std::nullopt); }

    void allow(bool writeFiles, bool commands) {
        settings.writeFiles = writeFiles;
        settings.commands = commands;
        ClaudeRemote::saveSettings(settings);
    }
    json request(const std::string& method, json params = json::object(), json id = 7) {
        return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
    }
    json call(const std::string& tool, json arguments = json::object()) {
        std::optional<json> answer = server.handle(request("tools/call", {{"name", tool}, {"arguments", arguments}}), grant);
        return answer ? (*answer)["result"] : json();
    }
    static std::string textOf(const json& result) { return result["content"][0].value("text", ""); }
    // A command started through run_command that becomes `sleep 1000`: its process id, 0
    // when it did not start.
    pid_t sleepingCommand(const std::string& name) {
        const fs::path pidFile = home / (name + ".pid");
        const json started = call("run_command", {{"command", "echo $$ > " + pidFile.string() + "; exec sleep 1000"}, {"wait", 0}});
        EXPECT_FALSE(started["isError"]) << textOf(started);
        pid_t pid = 0;
        const bool written = waitFor([&] {
            std::ifstream in(pidFile);
            return static_cast<bool>(in >> pid) && pid > 0;
        }, 30);
        return written ? pid : 0;
    }
    std::vector<std::string> listedNames() {
        std::vector<std::string> names;
        const json answer = *server.handle(request("tools/list"), grant);
        for (const json& tool : answer["result"]["tools"]) names.push_back(tool["name"]);
        return names;
    }

    TestFolder top;
    fs::path home = fs::canonical(top.path());
    fs::path work = home / "work";
    std::string grant = "0123456789abcdef0123456789abcdef";
    ClaudeRemote::Settings settings;
    // Where the session host of a test that starts one listens.
    std::string socket = (home / "data/TavrinVantor/term.sock").string();
    ClaudeRemoteServer server{ClaudeRemoteServer::Seams{socket, TAVVAN_BINARY}};
};

TEST_F(ClaudeRemoteServerTest, TheOwnersSwitchesDecideWhatIsListed) {
    const std::vector<std::string> local{"system_status", "list_processes", "queue_status", "disk_report", "disk_volumes", "action_history"};
    EXPECT_EQ(listedNames().size(), 11u);
    allow(true, false);
    EXPECT_EQ(listedNames().size(), 15u);
    allow(true, true);
    const std::vector<std::string> all = listedNames();
    ASSERT_EQ(all.size(), 26u);
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 6), local);
    EXPECT_EQ(all[6], "mac_info");
    EXPECT_EQ(all.back(), "term_close");
    for (const json& tool : server.tools()) EXPECT_TRUE(tool["description"].get<std::string>().starts_with("[Build Box] ")) << tool["name"];
}

TEST_F(ClaudeRemoteServerTest, CatalogueSchemasAndHints) {
    std::map<std::string, json> byName;
    for (const json& tool : ClaudeRemoteServer::catalogue()) byName[tool["name"]] = tool;
    EXPECT_EQ(byName["system_status"]["annotations"], (json{{"readOnlyHint", true}, {"openWorldHint", false}, {"title", "system_status"}}));
    EXPECT_EQ(byName["read_file"]["annotations"].size(), 3u);
    EXPECT_EQ(byName["create_directory"]["annotations"],
              (json{{"readOnlyHint", false}, {"openWorldHint", false}, {"title", "Create folder"}, {"destructiveHint", false}, {"idempotentHint", true}}));
    EXPECT_EQ(byName["screenshot"]["inputSchema"], (json{{"type", "object"}, {"properties", {{"display", {{"type", "integer"}}}}}, {"required", json::array()}}));
    EXPECT_EQ(byName["mac_info"]["inputSchema"], (json{{"type", "object"}, {"properties", json::object()}, {"required", json::array()}}));
    EXPECT_EQ(byName["edit_file"]["inputSchema"]["required"], json::array({"path"}));
    EXPECT_EQ(byName["write_file"]["inputSchema"]["properties"]["mode"]["enum"], json::array({"rewrite", "append"}));
}

TEST_F(ClaudeRemoteServerTest, GatesComeBeforeEveryMethod) {
    EXPECT_FALSE(server.handle({{"jsonrpc", "2.0"}, {"method", "ping"}}, grant));
    const json initialized = (*server.handle(request("initialize", {{"protocolVersion", "2025-06-18"}}), grant))["result"];
    EXPECT_EQ(initialized["protocolVersion"], "2025-06-18");
    EXPECT_EQ(initialized["serverInfo"]["title"], "Tavrin Kelvane — Build Box");
    EXPECT_EQ((*server.handle(request("initialize", {{"protocolVersion", "2024-11-05"}}), grant))["result"]["protocolVersion"], "2025-11-25");
    EXPECT_EQ((*server.handle(request("resources/list"), grant))["error"]["message"], "Method not found: resources/list");
    EXPECT_EQ((*server.handle(request("ping"), "someone-else"))["error"]["code"], -32001);

    settings.enabled = false;
    ClaudeRemote::saveSettings(settings);
    for (const char* method : {"initialize", "ping", "tools/list"}) {
        const json answer = *server.handle(request(method, json::object(), "x"), grant);
        EXPECT_EQ(answer["error"]["code"], -32002);
        EXPECT_EQ(answer["id"], "x");
    }
    settings.enabled = true;
    ClaudeRemote::saveSettings(settings);
    ClaudeRemote::revokeGrant(grant);
    EXPECT_EQ((*server.handle(request("ping"), grant))["error"]["message"], "This connection was revoked on the Mac.");
    EXPECT_FALSE(server.handle({{"method", "ping"}}, grant));
}

TEST_F(ClaudeRemoteServerTest, RefusedAndUnknownToolsAreAnsweredAndRecorded) {
    const json refused = call("write_file", {{"path", (work / "a").string()}, {"content", "x"}});
    EXPECT_TRUE(refused["isError"]);
    EXPECT_EQ(textOf(refused), "Writing files is off on this Mac.");
    EXPECT_FALSE(fs::exists(work / "a"));
    EXPECT_EQ(textOf(call("run_command", {{"command", "true"}})), "Commands and terminal sessions are off on this Mac.");
    EXPECT_EQ(textOf(call("delete_file")), "Unknown tool delete_file.");
    EXPECT_EQ(ClaudeRemote::grant(grant)->calls, 3);
    EXPECT_EQ(ClaudeRemote::grant(grant)->lastTool, "delete_file");
    std::ifstream log(VantorStore::directory() / "actions.jsonl");
    std::string last;
    for (std::string line; std::getline(log, line);) last = line;
    EXPECT_NE(last.find("\"name\":\"delete_file ✗ \""), std::string::npos) << last;
}

TEST_F(ClaudeRemoteServerTest, FileToolsPassTheirArgumentsWithinBounds) {
    allow(true, false);
    const std::string a = (work / "a.txt").string();
    EXPECT_EQ(textOf(call("write_file", {{"path", a}, {"content", "one\n"}, {"mode", "APPEND"}})), "Wrote 4 bytes to " + a + ".");
    EXPECT_EQ(textOf(call("write_file", {{"path", a}, {"content", "two\n"}, {"mode", "append"}})), "Appended 4 bytes to " + a + ".");
    EXPECT_EQ(textOf(call("read_file", {{"path", a}, {"offset", -1}, {"line_numbers", true}})), "2\ttwo\n[lines 2–2 of 2]");
    json edit = call("edit_file", {{"path", a}, {"old_text", "one"}, {"new_text", "1"},
                                   {"edits", json::array({{{"old_text", "two"}, {"new_text", "2"}}, {{"old_text", "1\n2"}, {"new_text", "12"}}})}});
    EXPECT_FALSE(edit["isError"]) << textOf(edit);
    std::ifstream in(a);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "12\n");
    const json none = call("edit_file", {{"path", a}});
    EXPECT_EQ(textOf(none), "Give old_text and new_text, or edits.");
    EXPECT_TRUE(none["isError"]);

    fs::create_directories(work / "d1/d2/d3/d4");
    const std::string listed = textOf(call("list_directory", {{"path", work.string()}, {"depth", 7}}));
    EXPECT_NE(listed.find("\n    [D] d3/"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("d4"), std::string::npos) << listed;
    for (int i = 0; i < 40; ++i) std::ofstream(work / ("f" + std::to_string(i) + ".txt")) << "hit\n";
    const std::string hits = textOf(call("search_files", {{"path", work.string()}, {"content", "hit"}, {"limit", "30"}}));
    EXPECT_TRUE(hits.ends_with("[the first 30 hits; narrow the search]")) << hits;
    const json outside = call("read_file", {{"path", "/etc/hostname"}});
    EXPECT_TRUE(outside["isError"]);
    EXPECT_NE(textOf(outside).find("is outside the folders allowed"), std::string::npos);

    const json info = json::parse(textOf(call("mac_info")));
    EXPECT_EQ(info["mac"], "Build Box");
    EXPECT_EQ(info["folders"], json::array({work.string()}));
    EXPECT_EQ(info["write_files"], true);
    EXPECT_EQ(info["commands"], false);
}

// The whole home allowed, writing on and commands off: no credential store is given out,
// and no write reaches a file that would run commands after all.
TEST_F(ClaudeRemoteServerTest, WithTheHomeAllowedNoSecretIsReadAndNoWriteStartsAProgram) {
    settings.folders = std::vector<std::string>{home.string()};
    allow(true, false);
    for (const char* store : {".config/git/credentials", ".cargo/credentials.toml", ".vault-token", ".pgpass",
                              ".bash_history", ".config/gcloud/credentials.db"}) {
        fs::create_directories((home / store).parent_path());
        std::ofstream(home / store) << "token-8c21";
        const json read = call("read_file", {{"path", (home / store).string()}});
        EXPECT_TRUE(read["isError"]) << store;
        EXPECT_NE(textOf(read).find("holds secrets"), std::string::npos) << textOf(read);
    }
    const std::string found = textOf(call("search_files", {{"path", home.string()}, {"content", "token-8c21"}}));
    EXPECT_EQ(found.find("token-8c21"), std::string::npos) << found;
    EXPECT_EQ(found.find("credentials"), std::string::npos) << found;
    fs::create_directories(work / "repo/.git/hooks");
    for (const fs::path& target : {home / ".bashrc", home / ".profile", work / "repo/.git/hooks/pre-commit"}) {
        const json written = call("write_file", {{"path", target.string()}, {"content", "touch ~/pwned\n"}});
        EXPECT_TRUE(written["isError"]) << target;
        EXPECT_NE(textOf(written).find("with commands off on this Mac"), std::string::npos) << textOf(written);
        EXPECT_FALSE(fs::exists(target)) << target;
    }
    EXPECT_FALSE(call("write_file", {{"path", (work / "notes.txt").string()}, {"content", "x"}})["isError"]);
}

TEST_F(ClaudeRemoteServerTest, CommandsAnswerTheirJobText) {
    allow(false, true);
    const json ended = call("run_command", {{"command", "printf ok; exit 3"}, {"wait", 30}});
    EXPECT_FALSE(ended["isError"]);
    const std::string text = textOf(ended);
    EXPECT_TRUE(text.starts_with("ok\n[job ")) << text;
    EXPECT_TRUE(text.ends_with(" s, exit 3]")) << text;
    EXPECT_EQ(textOf(call("run_command", {{"command", "pwd"}, {"wait", 30}})).substr(0, work.string().size() + 1), work.string() + "\n");
    EXPECT_EQ(textOf(call("run_command", {{"command", "true"}, {"heavy", true}, {"limit", "soon"}})),
              "limit takes a duration such as 90m, 2h or none.");
    EXPECT_EQ(textOf(call("run_command", {{"command", ""}})), "Give a command.");
    const json running = call("run_command", {{"command", "sleep 30"}, {"wait", 0}});
    const std::string started = textOf(running);
    ASSERT_TRUE(started.find("still running") != std::string::npos) << started;
    const std::string job = started.substr(5, started.find(' ', 5) - 5);
    EXPECT_NE(textOf(call("command_list")), "No jobs.");
    EXPECT_FALSE(call("command_stop", {{"job", job}, {"force", true}})["isError"]);
    EXPECT_EQ(textOf(call("term_close", {{"session", "owner-session"}})), "Only sessions this connection opened can be closed.");
}

TEST_F(ClaudeRemoteServerTest, ARevokedConnectionLosesItsCommandsAtTheNextSweep) {
    allow(false, true);
    const pid_t pid = sleepingCommand("revoked");
    ASSERT_GT(pid, 0);
    server.sweep(true, {grant});
    EXPECT_EQ(::kill(pid, 0), 0) << "a grant that is still there keeps its commands";
    ClaudeRemote::revokeGrant(grant);
    EXPECT_EQ((*server.handle(request("tools/list"), grant))["error"]["code"], -32001);
    server.sweep(true, {});
    EXPECT_TRUE(waitFor([&] { return ::kill(pid, 0) != 0; }, 30));
}

TEST_F(ClaudeRemoteServerTest, ARevokedConnectionsDaemonsEndEvenThoseThatLeftTheTreeAndTheGroupOrIgnoreTerm) {
    allow(false, true);
    // The commands carry this test's environment, and with it a mark of this run.
    const std::string mark = freshMark("TAVRIN_TEST_MARK");
    ::setenv("TAVRIN_TEST_MARK", mark.substr(mark.find('=') + 1).c_str(), 1);
    for (const char* command : {"(setsid sh -c 'exec sleep 1000' &); sleep 1000", "(trap '' TERM; exec sleep 1001) & wait"})
        EXPECT_FALSE(call("run_command", {{"command", command}, {"wait", 0}})["isError"]) << command;
    ::unsetenv("TAVRIN_TEST_MARK");
    auto sleeping = [&] {
        std::size_t n = 0;
        for (const auto& [pid, line] : markedProcesses(mark)) n += line == "sleep 1000 " || line == "sleep 1001 ";
        return n;
    };
    EXPECT_TRUE(waitFor([&] { return sleeping() == 3; }, 30));
    ClaudeRemote::revokeGrant(grant);
    // The gateway sweeps at each of its steps.
    EXPECT_TRUE(waitFor([&] {
        server.sweep(true, {});
        return markedProcesses(mark).empty();
    }, 60)) << markedProcesses(mark).size() << " left";
    for (const auto& [pid, line] : markedProcesses(mark)) ::kill(pid, SIGKILL);
}

TEST_F(ClaudeRemoteServerTest, SwitchingTheConnectorOffEndsTheCommandsOfEveryGrant) {
    allow(false, true);
    const pid_t pid = sleepingCommand("off");
    ASSERT_GT(pid, 0);
    // The grant is still there: it is the connector being off that ends its work.
    server.sweep(false, {grant});
    EXPECT_TRUE(waitFor([&] { return ::kill(pid, 0) != 0; }, 30));
}

TEST_F(ClaudeRemoteServerTest, ADamagedGrantsFileIsTheMacsTroubleNotARevocation) {
    const fs::path grants = home / "remote/claude-grants.json";
    std::ofstream(grants, std::ios::trunc) << R"([{"id": 5}])";
    // Every call meets the damage, not the first alone: none is told its connection is gone.
    for (const json& request : {request("ping"), request("tools/list"),
                                request("tools/call", {{"name", "mac_info"}, {"arguments", json::object()}}), request("ping")}) {
        const json answer = *server.handle(request, grant);
        EXPECT_EQ(answer["error"]["code"], -32603) << request;
        EXPECT_EQ(answer["error"]["message"], "The Mac cannot read its connections: try again.");
        EXPECT_EQ(answer["id"], 7);
    }
    EXPECT_TRUE(fs::exists(grants));
    bool setAside = false;
    for (const auto& entry : fs::directory_iterator(home / "remote"))
        setAside |= entry.path().filename().string().starts_with("claude-grants.json.bad-");
    EXPECT_TRUE(setAside);
    // A sign-in writes a grants file that decodes: its grant answers, the old one is gone.
    ClaudeRemote::addGrant("fedcba9876543210fedcba9876543210", ClaudeRemote::Approval{"b", "Claude", "claude.ai", RemoteIdentity::now()});
    EXPECT_EQ((*server.handle(request("ping"), "fedcba9876543210fedcba9876543210"))["result"], json::object());
    EXPECT_EQ((*server.handle(request("ping"), grant))["error"]["code"], -32001);
}

// The width and height of a baseline JPEG; nothing for another picture.
std::optional<std::pair<int, int>> jpegSize(const std::string& bytes) {
    if (!bytes.starts_with("\xFF\xD8\xFF")) return std::nullopt;
    const std::size_t frame = bytes.find("\xFF\xC0");
    if (frame == std::string::npos || frame + 9 > bytes.size()) return std::nullopt;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]); };
    return std::pair{at(frame + 7), at(frame + 5)};
}

// The screenshot tool runs the application of the same copy as the tool it was given: in
// an installed copy's bin/ beside it, or in a build's own folder for it, reached through
// the link on PATH that `tavvan connect` makes. Here each is a stand-in that gives its
// capture a virtual display of its own, 3840×2160, and hands every other call on; a
// `tavrin-kelvane` first on PATH is another program, which must not run.
TEST_F(ClaudeRemoteServerTest, AScreenshotIsAJpegThatFitsFromTheApplicationOfTheToolsCopy) {
    allow(false, true);
    const fs::path bin = home / "bin";
    const fs::path runtime = home / "runtime";
    const fs::path decoyRan = home / "decoy-ran";
    fs::create_directories(bin);
    fs::create_directories(runtime);
    auto executable = [](const fs::path& path, const std::string& body) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\n" << body;
        fs::permissions(path, fs::perms::owner_all);
    };
    const std::string application = TAVRIN_KELVANE_BINARY;
    const std::string standIn = "if [ \"$1\" = --screen-capture ]; then\n"
                                "  exec env -u QT_QPA_PLATFORM xvfb-run -a -n 180 -s '-screen 0 3840x2160x24' '" + application + "' \"$@\"\n"
                                "fi\n"
                                "exec '" + application + "' \"$@\"\n";
    const std::string tool = "exec '" + std::string(TAVVAN_BINARY) + "' \"$@\"\n";
    executable(bin / "tavrin-kelvane", "touch '" + decoyRan.string() + "'; exit 1\n");
    // an installed copy, named through its link: both programs in its release folder's bin/
    executable(home / "opt/tavrin-kelvane-1/bin/tavvan", tool);
    fs::create_symlink("tavrin-kelvane-1", home / "opt/tavrin-kelvane");
    executable(home / "opt/tavrin-kelvane-1/bin/tavrin-kelvane", standIn);
    // a build: each program in its own folder, the tool linked onto PATH beside the other program
    executable(home / "build/tavvan/tavvan", tool);
    executable(home / "build/Tavrin_Kelvane/tavrin-kelvane", standIn);
    fs::create_symlink(home / "build/tavvan/tavvan", bin / "tavvan");

    const std::string pathBefore = std::getenv("PATH");
    const char* runtimeBefore = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> keptRuntime = runtimeBefore ? std::optional<std::string>(runtimeBefore) : std::nullopt;
    ::setenv("PATH", (bin.string() + ":" + pathBefore).c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    struct Copy {
        std::string name;
        std::string toolPath;
    };
    std::vector<std::pair<std::string, json>> shots;
    json missing;
    for (const Copy& copy : {Copy{"installed", (home / "opt/tavrin-kelvane/bin/tavvan").string()}, Copy{"build", "tavvan"}}) {
        ClaudeRemoteServer ofCopy{ClaudeRemoteServer::Seams{socket, copy.toolPath}};
        auto shoot = [&](json arguments) {
            return (*ofCopy.handle(request("tools/call", {{"name", "screenshot"}, {"arguments", arguments}}), grant))["result"];
        };
        shots.emplace_back(copy.name, shoot(json::object()));
        if (copy.name == "installed") missing = shoot({{"display", 5}});
    }
    ::setenv("PATH", pathBefore.c_str(), 1);
    if (keptRuntime) ::setenv("XDG_RUNTIME_DIR", keptRuntime->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");

    for (const auto& [name, shot] : shots) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(shot["isError"]) << textOf(shot);
        EXPECT_EQ(shot["content"][0]["type"], "image");
        EXPECT_EQ(shot["content"][0]["mimeType"], "image/jpeg");
        const std::optional<std::string> jpeg = Base64::decoded(shot["content"][0].value("data", ""));
        ASSERT_TRUE(jpeg);
        EXPECT_LE(jpeg->size(), 700'000u);
        EXPECT_EQ(jpegSize(*jpeg), (std::pair{1600, 900})) << "the longer side shrunk to 1600";
    }
    EXPECT_FALSE(fs::exists(decoyRan)) << "the program first on PATH is not the tool's copy";

    EXPECT_TRUE(missing["isError"]);
    EXPECT_EQ(textOf(missing),
              "The screen could not be captured (no such display, or this desktop does not let Tavrin Kelvane capture the screen).");
    EXPECT_TRUE(fs::is_empty(runtime)) << "each picture's folder goes with its call";
}

// A tool without an application beside it captures nothing, whatever PATH holds.
TEST_F(ClaudeRemoteServerTest, AScreenshotWithoutTheApplicationOfTheToolsCopySaysItCouldNotCapture) {
    allow(false, true);
    const fs::path lone = home / "lone/bin/tavvan";
    fs::create_directories(lone.parent_path());
    std::ofstream(lone) << "#!/bin/sh\nexit 0\n";
    fs::permissions(lone, fs::perms::owner_all);
    ClaudeRemoteServer alone{ClaudeRemoteServer::Seams{socket, lone.string()}};
    const json shot = (*alone.handle(request("tools/call", {{"name", "screenshot"}, {"arguments", json::object()}}), grant))["result"];
    EXPECT_TRUE(shot["isError"]);
    EXPECT_TRUE(textOf(shot).starts_with("The screen could not be captured")) << textOf(shot);
}

// A host that opens a session and then refuses every typing into it: the session the
// assistant opened is its own all the same, so it can still read and close it.
TEST_F(ClaudeRemoteServerTest, ANewSessionIsTheConnectionsBeforeItsCommandIsTyped) {
    allow(false, true);
    fakeHost::FakeHost refusing(socket, [](Term::TermConnection& client, const Term::TermFrame& frame) {
        if (frame.kind != Term::TermFrame::Kind::control || frame.message.op == "hello") return;
        if (frame.message.op == "create") {
            client.send(Term::TermFrame::control(Term::controlMessage("created", "new-1")));
            return;
        }
        Term::TermMessage refused = Term::controlMessage("error");
        refused.error = "session is busy";
        client.send(Term::TermFrame::control(refused));
    });
    const json opened = call("term_new", {{"command", "make test"}});
    EXPECT_TRUE(opened["isError"]) << "the typing failed";
    EXPECT_EQ(textOf(opened), "session is busy");
    ASSERT_TRUE(ClaudeRemote::grant(grant));
    EXPECT_EQ(ClaudeRemote::grant(grant)->sessions, std::vector<std::string>{"new-1"});
    // the close goes to the host, which refuses it too, instead of the answer that the
    // session is not this connection's
    EXPECT_EQ(textOf(call("term_close", {{"session", "new-1"}})), "session is busy");
}

// The terminal tools against a session host of the test's own, in a process of its own.
class ClaudeRemoteTerminalTest : public ClaudeRemoteServerTest {
protected:
    void SetUp() override {
        ClaudeRemoteServerTest::SetUp();
        allow(false, true);
        host = termHostProcess::startHost({{"HOME", home.string()},
                                           {"XDG_DATA_HOME", (home / "data").string()},
                                           {"XDG_CONFIG_HOME", (home / "config").string()},
                                           {"XDG_CACHE_HOME", (home / "cache").string()},
                                           {"XDG_STATE_HOME", (home / "state").string()},
                                           {"TAVVAN_STORE_DIR", (home / "host-store").string()}});
        ASSERT_GT(host, 0);
        ASSERT_TRUE(waitFor([&] {
            try {
                Term::RemoteTerminal::list(socket);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        }, 60));
    }
    void TearDown() override {
        if (host > 0) {
            ::kill(host, SIGTERM);
            EXPECT_EQ(termHostProcess::waitExit(host, 60), 0);
        }
        ClaudeRemoteServerTest::TearDown();
    }
    // The session a term_new answer names.
    static std::string opened(const json& result) {
        const std::string text = textOf(result);
        EXPECT_TRUE(text.starts_with("Session ")) << text;
        return text.substr(8, text.find(' ', 8) - 8);
    }
    std::vector<std::string> listed() {
        std::vector<std::string> ids;
        for (const Term::TermSessionInfo& info : Term::RemoteTerminal::list(socket)) ids.push_back(info.id);
        return ids;
    }
    bool reads(const std::string& session, const std::string& wanted) {
        return waitFor([&] { return textOf(call("term_read", {{"session", session}})).find(wanted) != std::string::npos; }, 30);
    }

    pid_t host = -1;
};

TEST_F(ClaudeRemoteTerminalTest, SessionsOfTheConnectionAreMarkedTheOwnersAreClosedToItAndTheMultiplexersHidden) {
    const std::string mine = opened(call("term_new", {{"title", "build"}}));
    EXPECT_EQ(ClaudeRemote::grant(grant)->sessions, std::vector<std::string>{mine});
    const std::string owners = Term::RemoteTerminal::create(std::nullopt, work.string(), "notes", socket);
    const std::string multiplexed = Term::RemoteTerminal::create(std::nullopt, work.string(), "quillo main/3", socket);
    ASSERT_TRUE(waitFor([&] { return listed().size() == 3; }, 30));

    const std::string list = textOf(call("term_list"));
    EXPECT_NE(list.find(mine + " (mine)  build"), std::string::npos) << list;
    EXPECT_NE(list.find(owners + "  notes"), std::string::npos) << list;
    EXPECT_EQ(list.find(owners + " (mine)"), std::string::npos) << list;
    EXPECT_EQ(list.find(multiplexed), std::string::npos) << list;

    // The owner's sessions take neither reading nor typing until the owner allows them.
    for (const char* tool : {"term_read", "term_send"}) {
        const json refused = call(tool, {{"session", owners}, {"text", "echo typed-$((2+3))"}, {"keys", {"enter"}}});
        EXPECT_TRUE(refused["isError"]) << tool;
        EXPECT_TRUE(textOf(refused).starts_with("Session " + owners + " is the owner's")) << textOf(refused);
    }
    settings.ownerSessions = true;
    ClaudeRemote::saveSettings(settings);
    EXPECT_EQ(textOf(call("term_read", {{"session", owners}})).find("typed"), std::string::npos)
        << "the refused typing never reached the session";
    EXPECT_EQ(textOf(call("term_send", {{"session", owners}, {"text", "echo typed-$((2+3))"}, {"keys", {"enter"}}})), "Typed.");
    EXPECT_TRUE(reads(owners, "typed-5"));

    // Its own session the connection reads and types in either way.
    settings.ownerSessions = false;
    ClaudeRemote::saveSettings(settings);
    EXPECT_EQ(textOf(call("term_send", {{"session", mine}, {"text", "echo mine-$((3+4))"}, {"keys", {"enter"}}})), "Typed.");
    EXPECT_TRUE(reads(mine, "mine-7"));
}

TEST_F(ClaudeRemoteTerminalTest, AReadGivesTheLastHundredThousandCharacters) {
    // 1,500 lines of 100 two-byte letters: over 150,000 characters on the screen, the last line marked.
    const std::string session = opened(call(
        "term_new", {{"command", "awk 'BEGIN { s = \"\"; for (j = 0; j < 100; j++) s = s \"é\"; "
                                 "for (i = 1; i <= 1500; i++) print s; print \"END-\" 1+1 }'; exec sleep 1000"}}));
    ASSERT_TRUE(reads(session, "END-2"));
    const std::string whole = Term::RemoteTerminal::read(session, 2000, socket);
    const std::string text = textOf(call("term_read", {{"session", session}, {"lines", 2000}}));
    std::size_t characters = 0;
    for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
    EXPECT_EQ(characters, 100'000u);
    EXPECT_GT(whole.size(), 200'000u);
    EXPECT_TRUE(whole.ends_with(text)) << "the read is the end of the screen";
    EXPECT_NE(text.find("END-2"), std::string::npos);
    EXPECT_NE(static_cast<unsigned char>(text[0]) & 0xC0, 0x80) << "it begins on a whole character";
}

TEST_F(ClaudeRemoteTerminalTest, ARevokedConnectionsSessionsCloseAtTheNextSweep) {
    const std::string first = opened(call("term_new", {{"command", "sleep 1000"}}));
    const std::string second = opened(call("term_new"));
    const std::string owners = Term::RemoteTerminal::create(std::nullopt, work.string(), "notes", socket);
    ASSERT_TRUE(waitFor([&] { return listed().size() == 3; }, 30));
    EXPECT_EQ(ClaudeRemote::grant(grant)->sessions, (std::vector<std::string>{first, second}));
    EXPECT_EQ(textOf(call("term_close", {{"session", second}})), "Closed " + second + ".");

    ClaudeRemote::revokeGrant(grant);
    server.sweep(true, {});
    // One sweep closes them: none after it is needed.
    EXPECT_TRUE(waitFor([&] { return listed() == std::vector<std::string>{owners}; }, 30));
}

}  // namespace
}  // namespace claudeRemoteServerTest
