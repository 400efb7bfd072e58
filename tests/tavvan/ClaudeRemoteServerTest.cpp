#include "LinkCore/RemoteIdentity.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"
#include "TermCore/Host/Waiting.hpp"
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
    ClaudeRemoteServer server{ClaudeRemoteServer::Seams{(home / "no-host.sock").string(), "tavvan"}};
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
    const fs::path pidFile = home / "pid";
    const json started = call("run_command", {{"command", "echo $$ > " + pidFile.string() + "; exec sleep 1000"}, {"wait", 0}});
    ASSERT_FALSE(started["isError"]) << textOf(started);
    pid_t pid = 0;
    ASSERT_TRUE(waitFor([&] {
        std::ifstream in(pidFile);
        return static_cast<bool>(in >> pid) && pid > 0;
    }, 30));
    server.sweep(true, {grant});
    EXPECT_EQ(::kill(pid, 0), 0) << "a grant that is still there keeps its commands";
    ClaudeRemote::revokeGrant(grant);
    EXPECT_EQ((*server.handle(request("tools/list"), grant))["error"]["code"], -32001);
    server.sweep(true, {});
    EXPECT_TRUE(waitFor([&] { return ::kill(pid, 0) != 0; }, 30));
}

}  // namespace
}  // namespace claudeRemoteServerTest
