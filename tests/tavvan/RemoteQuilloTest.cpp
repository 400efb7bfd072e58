// The multiplexer's terminals as a paired device lists and ends them through the session
// host's answer: the list as the source has it, the client and its agents, and the kill's
// refusals and error texts, with the device's line left before anything is ended.

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Files.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TestFolder.hpp"
#include "tavvan/RemoteDispatch.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace remoteQuilloTest {
namespace {

using Term::TermMessage;

const Term::RemoteGateway::Asker phone{"cGhvbmU", "Phone", false};

QuilloTerminal terminal(std::string address, std::optional<bool> vantor) {
    QuilloTerminal t;
    t.address = std::move(address);
    t.vantor = vantor;
    return t;
}

std::vector<std::string> addresses(const std::vector<QuilloTerminal>& terminals) {
    std::vector<std::string> out;
    for (const QuilloTerminal& t : terminals) out.push_back(t.address);
    return out;
}

std::optional<TermMessage> ask(std::string_view op, const RemoteServices::HostParts& host,
                               std::optional<std::string> data = std::nullopt) {
    TermMessage m;
    m.op = std::string(op);
    m.data = std::move(data);
    return RemoteServices::answer(m, phone, host);
}

// The payload a device sends: a whole terminal request, of which only the address counts.
std::string killRequest(const std::string& address) {
    return R"({"address":")" + address + R"(","observe":false,"cols":80,"rows":24})";
}

std::size_t deviceLines() {
    const std::string text = Files::read(RemoteIdentity::path("device-requests.jsonl")).value_or("");
    return static_cast<std::size_t>(std::ranges::count(text, '\n'));
}

TEST(RemoteQuillo, KillRefusesWhatItMayNotEndAndAnswersWithTheTerminalsLeft) {
    struct Case {
        std::string name;
        std::string address;
        // The client's exit status and output; none: no client here.
        std::optional<std::pair<int, std::string>> client;
        bool withSource = true;
        std::string error;                 // empty: the kill succeeds
        std::vector<std::string> left;     // the terminals the answer lists
        bool clientAsked = false;
    };
    const std::vector<Case> cases = {
        {"ours ended", "work/mine", std::pair{0, std::string("{}")}, true, "", {"work/theirs", "work/other"}, true},
        {"already gone", "work/gone", std::pair{0, std::string("{}")}, true,
         "quillo kill: this quillo terminal has already ended", {}, false},
        {"no source", "work/mine", std::pair{0, std::string("{}")}, false,
         "quillo kill: this quillo terminal has already ended", {}, false},
        {"started by the owner", "work/theirs", std::pair{0, std::string("{}")}, true,
         "quillo kill: only terminals started from Kelvane can be ended here", {}, false},
        {"label absent", "work/other", std::pair{0, std::string("{}")}, true,
         "quillo kill: only terminals started from Kelvane can be ended here", {}, false},
        {"client refuses", "work/mine", std::pair{1, std::string("\n  no such terminal: work/mine  \nmore\n")}, true,
         "quillo kill: no such terminal: work/mine", {}, true},
        {"no client", "work/mine", std::nullopt, true, "quillo kill: qc is not installed on this Mac", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The source still lists the ended terminal: it has not seen it end yet.
        const std::vector<QuilloTerminal> listed = {terminal("work/mine", true), terminal("work/theirs", false),
                                                    terminal("work/other", std::nullopt)};
        RemoteServices::HostParts host;
        if (c.withSource) host.quilloTerminals = [listed] { return listed; };
        std::vector<std::vector<std::string>> runs;
        host.client.runner = [&](const std::vector<std::string>& arguments) {
            runs.push_back(arguments);
            QuilloSource::ClientRun run;
            if (c.client) run = {c.client->first, c.client->second};
            return run;
        };
        const std::size_t linesBefore = deviceLines();

        const std::optional<TermMessage> reply = ask(RemoteOp::quilloKill, host, killRequest(c.address));
        ASSERT_TRUE(reply);
        EXPECT_EQ(deviceLines(), linesBefore + 1);
        EXPECT_FALSE(reply->session);
        if (c.error.empty()) {
            // The terminals left come under the list's op, as a device matches answers by op.
            EXPECT_EQ(reply->op, RemoteOp::quillo);
            const auto left = RemotePayload::payload<std::vector<QuilloTerminal>>(*reply);
            ASSERT_TRUE(left);
            EXPECT_EQ(addresses(*left), c.left);
        } else {
            EXPECT_EQ(reply->op, "error");
            EXPECT_EQ(reply->error.value_or(""), c.error);
            EXPECT_FALSE(reply->data);
        }
        if (c.clientAsked) {
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0], (std::vector<std::string>{"kill", "--json", c.address}));
        } else {
            EXPECT_TRUE(runs.empty()) << "a terminal it may not end was handed to the client";
        }
    }
}

TEST(RemoteQuillo, AKillThatCannotBeReadIsNotAnsweredAndNotRecorded) {
    RemoteServices::HostParts host;
    host.quilloTerminals = [] { return std::vector<QuilloTerminal>{terminal("work/mine", true)}; };
    host.client.runner = [](const std::vector<std::string>&) -> QuilloSource::ClientRun {
        ADD_FAILURE() << "the client ran";
        return {};
    };
    for (const char* data : {"{not json", R"({"address":7,"observe":false,"cols":80,"rows":24})", "[]"}) EXPECT_FALSE(ask(RemoteOp::quilloKill, host, data)) << data;
    EXPECT_EQ(deviceLines(), 0u);
}

TEST(RemoteQuillo, TheListIsTheSourcesAndEmptyWithoutOne) {
    RemoteServices::HostParts host;
    std::optional<TermMessage> reply = ask(RemoteOp::quillo, host);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->op, RemoteOp::quillo);
    EXPECT_EQ(reply->data.value_or(""), "[]");

    host.quilloTerminals = [] { return std::vector<QuilloTerminal>{terminal("b/2", true), terminal("a/1", std::nullopt)}; };
    reply = ask(RemoteOp::quillo, host);
    ASSERT_TRUE(reply);
    const auto listed = RemotePayload::payload<std::vector<QuilloTerminal>>(*reply);
    ASSERT_TRUE(listed);
    EXPECT_EQ(addresses(*listed), (std::vector<std::string>{"b/2", "a/1"}));
    EXPECT_EQ(deviceLines(), 0u);
}

TEST(RemoteQuillo, AgentsSayWhetherTheClientIsHere) {
    TestFolder folder;
    const std::filesystem::path empty = folder.path() / "empty";
    std::filesystem::create_directories(empty);
    RemoteServices::HostParts host;
    host.client.home = empty;
    host.client.searchPath = empty.string();
    if (QuilloSource::clientPath(host.client)) GTEST_SKIP() << "a qc is installed in a system folder here";

    std::optional<TermMessage> reply = ask(RemoteOp::quilloAgents, host);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->op, RemoteOp::quilloAgents);
    auto list = RemotePayload::payload<QuilloAgentList>(*reply);
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->qc);
    EXPECT_TRUE(list->agents.empty());

    // A client that lists one template.
    const std::filesystem::path qc = empty / "qc";
    ASSERT_TRUE(Files::writeAtomically(
        qc, "#!/bin/sh\necho '{\"templates\":[{\"name\":\"reviewer\",\"description\":\" reads diffs \"}]}'\n", 0755));
    reply = ask(RemoteOp::quilloAgents, host);
    ASSERT_TRUE(reply);
    list = RemotePayload::payload<QuilloAgentList>(*reply);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->qc);
    ASSERT_FALSE(list->agents.empty());
    EXPECT_EQ(list->agents[0].name, "reviewer");
}

}  // namespace
}  // namespace remoteQuilloTest
