#include "TermCore/Gateway/RemoteGateway.hpp"

#include "LinkCore/PushStoreFixture.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TermCore/Host/Waiting.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <condition_variable>
#include <mutex>
#include <set>

namespace remoteGatewayConnectorTest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A gateway whose relay is the fake relay and whose connector answers with a fixed server:
// it echoes the request's method and the grant back.
class RemoteGatewayConnectorTest : public PushStoreTest {
protected:
    void SetUp() override {
        PushStoreTest::SetUp();
        ClaudeRemote::Settings settings;
        settings.enabled = true;
        ClaudeRemote::saveSettings(settings);
    }
    void TearDown() override {
        release();
        if (gateway) gateway->stop();
        gateway.reset();
        PushStoreTest::TearDown();
    }

    void startGateway() {
        Term::RemoteGateway::Options options;
        options.discovery = Discovery::inMemory();
        options.listenHost = "127.0.0.1";
        options.after = [](std::chrono::milliseconds, std::function<void()>) {};  // steps only when asked
        gateway = Term::RemoteGateway::make((folder.path() / "term.sock").string(), options);
        gateway->primaryInterface = [] { return std::optional<std::string>("eth0"); };
        gateway->connector.version = "9.9";
        gateway->connector.tools = [] { return std::string(R"([{"name":"mac_info"}])"); };
        gateway->connector.instructions = [] { return std::string("Use me."); };
        gateway->connector.handle = [this](const std::string& body, const std::string& grant) -> std::optional<std::string> {
            const json request = json::parse(body);
            if (!request.contains("id")) return std::nullopt;
            if (checkGrants) {
                // As the connector's server judges the connection.
                try {
                    if (!ClaudeRemote::grant(grant)) return json{{"jsonrpc", "2.0"}, {"id", request["id"]}, {"error", {{"code", -32001}}}}.dump();
                } catch (const ClaudeRemote::ConnectorError&) {
                    return json{{"jsonrpc", "2.0"}, {"id", request["id"]}, {"error", {{"code", -32603}}}}.dump();
                }
            }
            if (grant == "revoked") return json{{"jsonrpc", "2.0"}, {"id", request["id"]}, {"error", {{"code", -32001}}}}.dump();
            if (request.value("method", "") == "big") return json{{"id", request["id"]}, {"result", std::string(2'000'000, 'x')}}.dump();
            if (request.value("method", "") == "hold") {
                std::unique_lock lock(holdMutex);
                ++held;
                holding.notify_all();
                holding.wait_for(lock, 120s, [this] { return released; });
            }
            ++calls;
            return json{{"jsonrpc", "2.0"}, {"id", request["id"]}, {"result", {{"method", request["method"]}, {"grant", grant}}}}.dump();
        };
        gateway->connector.sweep = [this](bool on, const std::vector<std::string>& grants) {
            std::lock_guard lock(sweepMutex);
            sweeps.emplace_back(on, grants);
        };
        gateway->start();
    }
    void step() {
        gateway->refresh();
        gateway->state();
    }
    // The next message the gateway sent the relay that has `key` at its top.
    std::optional<json> sent(FakeRelayProcess& r, const std::string& key) {
        for (int i = 0; i < 50; ++i) {
            std::optional<json> event = r.event("message");
            if (!event) return std::nullopt;
            json message = json::parse(event->value("text", ""), nullptr, false);
            if (message.is_object() && message.contains(key)) return message[key];
        }
        return std::nullopt;
    }
    bool relayed(FakeRelayProcess& r, const json& message) {
        return r.command("raw " + RemoteIdentity::macID() + " " + message.dump());
    }
    json call(const std::string& id, const std::string& grant, json body) {
        return {{"mcp", {{"id", id}, {"kind", "call"}, {"grant", grant}, {"body", std::move(body)}}}};
    }
    void release() {
        std::lock_guard lock(holdMutex);
        released = true;
        holding.notify_all();
    }
    // The action log's lines of this kind.
    static std::vector<VantorStore::Action> logged(const std::string& kind) {
        std::vector<VantorStore::Action> found;
        for (const VantorStore::Action& a : VantorStore::recentActions(1000))
            if (a.kind == kind) found.push_back(a);
        return found;
    }

    TestFolder folder;
    std::shared_ptr<Term::RemoteGateway> gateway;
    std::atomic<int> calls{0};
    // The handle looks the connection's grant up first.
    std::atomic<bool> checkGrants{false};
    // The sweeps the gateway asked for: whether the connector was on, and the grants.
    std::mutex sweepMutex;
    std::vector<std::pair<bool, std::vector<std::string>>> sweeps;
    // Calls of the method "hold" wait until the test releases them.
    std::mutex holdMutex;
    std::condition_variable holding;
    int held = 0;
    bool released = false;
};

TEST_F(RemoteGatewayConnectorTest, TheStateCallsAndTheirRevocationReachTheRelay) {
    ClaudeRemote::addGrant("g1", ClaudeRemote::Approval{"a", "Claude", "claude.ai", RemoteIdentity::now()});
    FakeRelayProcess& r = relay();
    startGateway();
    ASSERT_TRUE(r.event("listen"));
    std::optional<json> state = sent(r, "mcpState");
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["enabled"], true);
    EXPECT_EQ((*state)["grants"], json::array({"g1"}));
    EXPECT_EQ((*state)["version"], "9.9");
    EXPECT_EQ((*state)["tools"], json::parse(R"([{"name":"mac_info"}])"));
    EXPECT_EQ((*state)["instructions"], "Use me.");

    ASSERT_TRUE(relayed(r, {{"mcp", {{"id", "r1"}, {"kind", "call"}, {"grant", "g1"}, {"body", {{"jsonrpc", "2.0"}, {"id", 5}, {"method", "ping"}}}}}}));
    std::optional<json> reply = sent(r, "mcpReply");
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["id"], "r1");
    EXPECT_EQ((*reply)["body"]["result"], (json{{"method", "ping"}, {"grant", "g1"}}));

    // A notification is answered with a null body; a call of another kind not at all.
    ASSERT_TRUE(relayed(r, {{"mcp", {{"id", "r2"}, {"kind", "call"}, {"grant", "g1"}, {"body", {{"method", "notifications/initialized"}}}}}}));
    reply = sent(r, "mcpReply");
    ASSERT_TRUE(reply);
    EXPECT_TRUE((*reply)["body"].is_null());

    ASSERT_TRUE(relayed(r, {{"mcp", {{"id", "r3"}, {"kind", "call"}, {"grant", "g1"}, {"body", {{"id", 6}, {"method", "big"}}}}}}));
    reply = sent(r, "mcpReply");
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["body"]["result"]["content"][0]["text"], "The answer was over 1 MB: ask for less (offset/limit, a smaller image).");
    EXPECT_EQ((*reply)["body"]["id"], 6);

    ASSERT_TRUE(relayed(r, {{"mcp", {{"id", "r4"}, {"kind", "call"}, {"grant", "revoked"}, {"body", {{"id", 7}, {"method", "ping"}}}}}}));
    std::optional<json> revoke = sent(r, "mcpRevoke");
    ASSERT_TRUE(revoke);
    EXPECT_EQ((*revoke)["grant"], "revoked");

    // The relay revokes: the grant goes and the next state says so.
    ASSERT_TRUE(relayed(r, {{"mcpRevoked", {{"grant", "g1"}, {"why", "signed out"}}}}));
    ASSERT_TRUE(waitFor([] { return ClaudeRemote::loadGrants().empty(); }, 20));
    step();
    state = sent(r, "mcpState");
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["grants"], json::array());
}

TEST_F(RemoteGatewayConnectorTest, ASignInTheOwnerAllowsBecomesAGrant) {
    FakeRelayProcess& r = relay();
    startGateway();
    ASSERT_TRUE(r.event("listen"));
    ASSERT_TRUE(sent(r, "mcpState"));
    // Outside the connect window a sign-in is not even shown.
    ASSERT_TRUE(relayed(r, {{"mcpAuth", {{"id", "early"}, {"client", "Claude"}}}}));
    // The relay's messages are taken in order: once a later call is answered, the sign-in was seen.
    ClaudeRemote::addGrant("g1", ClaudeRemote::Approval{"a", "Claude", "claude.ai", RemoteIdentity::now()});
    ASSERT_TRUE(relayed(r, {{"mcp", {{"id", "r1"}, {"kind", "call"}, {"grant", "g1"}, {"body", {{"id", 1}, {"method", "ping"}}}}}}));
    ASSERT_TRUE(sent(r, "mcpReply"));
    EXPECT_FALSE(ClaudeRemote::pendingApproval());
    ClaudeRemote::setConnectWindowEnd(RemoteIdentity::now() + 600s);
    step();
    std::optional<json> state = sent(r, "mcpState");
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["connectForMs"].get<std::int64_t>() % 10000, 0);

    ASSERT_TRUE(relayed(r, {{"mcpAuth", {{"id", "auth1"}, {"client", "Claude\u202E"}, {"redirect", "claude.ai"}}}}));
    ASSERT_TRUE(waitFor([] { return ClaudeRemote::pendingApproval().has_value(); }, 20));
    EXPECT_EQ(ClaudeRemote::pendingApproval()->client, "Claude");
    // The fake relay takes 246810 as the code the assistant's page shows.
    ClaudeRemote::answerApproval("auth1", true, "246 810");
    step();
    std::optional<json> answer = sent(r, "mcpAuthAnswer");
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["allow"], true);
    EXPECT_EQ((*answer)["code"], "246810");
    const std::string grant = (*answer)["grant"];
    EXPECT_EQ(grant.size(), 32u);

    std::optional<json> granted = r.event("granted");
    ASSERT_TRUE(granted);
    EXPECT_EQ((*granted)["grant"], grant);
    // The outcome is written last.
    ASSERT_TRUE(waitFor([&] { return ClaudeRemote::readOutcome().has_value(); }, 20));
    EXPECT_TRUE(ClaudeRemote::grant(grant));
    EXPECT_FALSE(ClaudeRemote::pendingApproval());
    EXPECT_FALSE(ClaudeRemote::connectWindowEnd());
    EXPECT_EQ(ClaudeRemote::readOutcome(), (ClaudeRemote::Outcome{"auth1", true, 0}));
}

TEST_F(RemoteGatewayConnectorTest, ARelayOfAnotherHostIsToldTheConnectorIsOffAndIsNotAnswered) {
    ClaudeRemote::addGrant("g1", ClaudeRemote::Approval{"a", "Claude", "claude.ai", RemoteIdentity::now()});
    ClaudeRemote::setConnectWindowEnd(RemoteIdentity::now() + 600s);
    FakeRelayProcess& r = relay();
    startGateway();
    ASSERT_TRUE(r.event("listen"));
    std::optional<json> state = sent(r, "mcpState");
    ASSERT_TRUE(state);
    ASSERT_EQ((*state)["enabled"], true);

    // The relay's address now names a host that is neither the built-in relay nor this
    // machine; the session already open is judged by it from here on.
    const std::string fakeBase = Remote::VantorRelayURL::base();
    ASSERT_TRUE(Remote::VantorRelayURL::setBase("wss://relay.example/api/vantor-relay/v1/"));
    step();
    state = sent(r, "mcpState");
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, (json{{"enabled", false}, {"version", "9.9"}, {"grants", json::array()}}));

    ASSERT_TRUE(relayed(r, {{"mcpAuth", {{"id", "auth1"}, {"client", "Claude"}, {"redirect", "claude.ai"}}}}));
    ASSERT_TRUE(relayed(r, call("r1", "g1", {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "ping"}})));
    // A revocation is taken from any relay: once it is in the log, the two before were seen.
    const std::size_t revocations = logged("remote_revoked").size();
    ASSERT_TRUE(relayed(r, {{"mcpRevoked", {{"grant", "g0"}, {"why", "signed out on the relay"}}}}));
    ASSERT_TRUE(waitFor([&] { return logged("remote_revoked").size() > revocations; }, 20));
    const VantorStore::Action revoked = logged("remote_revoked").back();
    EXPECT_EQ(revoked.actor, "vantor");
    EXPECT_EQ(revoked.name, "Claude");
    EXPECT_EQ(revoked.detail, "signed out on the relay");
    EXPECT_FALSE(ClaudeRemote::pendingApproval());
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(ClaudeRemote::grant("g1")) << "another grant's revocation leaves it";

    // Back on this machine's relay the next call is answered, and is the first answer sent.
    ASSERT_TRUE(Remote::VantorRelayURL::setBase(fakeBase));
    step();
    ASSERT_TRUE(relayed(r, call("r2", "g1", {{"jsonrpc", "2.0"}, {"id", 2}, {"method", "ping"}})));
    std::optional<json> reply = sent(r, "mcpReply");
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["id"], "r2");
    EXPECT_EQ(calls, 1);
}

TEST_F(RemoteGatewayConnectorTest, PastTheRunningAndWaitingCallsTheMacIsBusy) {
    ClaudeRemote::addGrant("g1", ClaudeRemote::Approval{"a", "Claude", "claude.ai", RemoteIdentity::now()});
    FakeRelayProcess& r = relay();
    startGateway();
    ASSERT_TRUE(r.event("listen"));
    ASSERT_TRUE(sent(r, "mcpState"));
    const std::size_t room = Term::RemoteGateway::connectorThreads + Term::RemoteGateway::connectorWaiting;
    ASSERT_EQ(room, 80u);
    for (std::size_t i = 0; i < room; ++i)
        ASSERT_TRUE(relayed(r, call("h" + std::to_string(i), "g1", {{"id", static_cast<int>(i)}, {"method", "hold"}})));
    {
        std::unique_lock lock(holdMutex);
        ASSERT_TRUE(holding.wait_for(lock, 60s, [this] { return held == 16; }));
    }
    ASSERT_TRUE(relayed(r, call("over", "g1", {{"jsonrpc", "2.0"}, {"id", "x"}, {"method", "ping"}})));
    std::optional<json> busy = sent(r, "mcpReply");
    ASSERT_TRUE(busy);
    EXPECT_EQ((*busy)["id"], "over");
    EXPECT_EQ((*busy)["body"], (json{{"jsonrpc", "2.0"}, {"id", "x"}, {"error", {{"code", -32603}, {"message", "The Mac is busy: try again."}}}}));

    // Released, every held call is answered, and there is room again.
    release();
    std::set<std::string> answered;
    for (std::size_t i = 0; i < room; ++i)
        if (std::optional<json> reply = sent(r, "mcpReply")) answered.insert((*reply)["id"].get<std::string>());
    EXPECT_EQ(answered.size(), room);
    {
        std::lock_guard lock(holdMutex);
        EXPECT_EQ(held, 80);
    }
    ASSERT_TRUE(relayed(r, call("after", "g1", {{"jsonrpc", "2.0"}, {"id", "y"}, {"method", "ping"}})));
    std::optional<json> reply = sent(r, "mcpReply");
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["body"]["result"]["method"], "ping");
}

TEST_F(RemoteGatewayConnectorTest, AWrongCodeLeavesTheSignInForAnotherTryUntilNoneAreLeft) {
    FakeRelayProcess& r = relay();
    startGateway();
    ASSERT_TRUE(r.event("listen"));
    ASSERT_TRUE(sent(r, "mcpState"));
    ClaudeRemote::setConnectWindowEnd(RemoteIdentity::now() + 600s);
    ASSERT_TRUE(relayed(r, {{"mcpAuth", {{"id", "auth1"}, {"client", "Claude"}, {"redirect", "claude.ai"}}}}));
    ASSERT_TRUE(waitFor([] { return ClaudeRemote::pendingApproval().has_value(); }, 20));

    // The fake relay takes any code but 246810 as wrong, with two tries left.
    ClaudeRemote::answerApproval("auth1", true, "135 790");
    step();
    ASSERT_TRUE(sent(r, "mcpAuthAnswer"));
    ASSERT_TRUE(waitFor([] { return ClaudeRemote::readOutcome().has_value(); }, 20));
    EXPECT_EQ(ClaudeRemote::readOutcome(), (ClaudeRemote::Outcome{"auth1", false, 2}));
    EXPECT_TRUE(ClaudeRemote::pendingApproval()) << "the owner may type the code again";
    EXPECT_TRUE(ClaudeRemote::loadGrants().empty());

    // No tries left: the sign-in is gone, and a late "ok" for it grants nothing.
    ASSERT_TRUE(relayed(r, {{"mcpAuthResult", {{"id", "auth1"}, {"ok", false}, {"triesLeft", 0}}}}));
    ASSERT_TRUE(waitFor([] { return ClaudeRemote::readOutcome() == ClaudeRemote::Outcome{"auth1", false, 0}; }, 20));
    EXPECT_FALSE(ClaudeRemote::pendingApproval());
    ASSERT_TRUE(relayed(r, {{"mcpAuthResult", {{"id", "auth1"}, {"ok", true}}}}));
    // A revocation of nothing marks where the relay's messages have been taken up to.
    const std::size_t revocations = logged("remote_revoked").size();
    ASSERT_TRUE(relayed(r, {{"mcpRevoked", {{"grant", "none"}}}}));
    ASSERT_TRUE(waitFor([&] { return logged("remote_revoked").size() > revocations; }, 20));
    EXPECT_TRUE(ClaudeRemote::loadGrants().empty());
    EXPECT_EQ(ClaudeRemote::readOutcome(), (ClaudeRemote::Outcome{"auth1", false, 0})) << "no outcome for a sign-in not waiting";
}

// A grants file with one bad element: from the first read that meets it until a grants
// file that decodes is written, the calls are answered as the Mac's trouble, the relay is
// told nothing and no connection's commands are swept away.
TEST_F(RemoteGatewayConnectorTest, ADamagedGrantsFileRevokesNothingAndTellsTheRelayNothing) {
    ClaudeRemote::addGrant("g1", ClaudeRemote::Approval{"a", "Claude", "claude.ai", RemoteIdentity::now()});
    checkGrants = true;
    FakeRelayProcess& r = relay();
    startGateway();
    ASSERT_TRUE(r.event("listen"));
    std::optional<json> state = sent(r, "mcpState");
    ASSERT_TRUE(state);
    ASSERT_EQ((*state)["grants"], json::array({"g1"}));
    {
        std::ofstream damaged(RemoteIdentity::folder() / "claude-grants.json", std::ios::trunc);
        damaged << R"([{"id":"g1","client":"Claude"}])";
    }
    // Everything the gateway sends until the relay has the answer to `id`.
    auto untilReply = [&](const std::string& id) {
        std::vector<json> messages;
        for (int i = 0; i < 50; ++i) {
            std::optional<json> event = r.event("message");
            if (!event) break;
            messages.push_back(json::parse(event->value("text", ""), nullptr, false));
            if (messages.back().contains("mcpReply") && messages.back()["mcpReply"]["id"] == id) break;
        }
        return messages;
    };
    for (int round = 0; round < 4; ++round) {
        const std::string id = "r" + std::to_string(round);
        ASSERT_TRUE(relayed(r, call(id, "g1", {{"jsonrpc", "2.0"}, {"id", round}, {"method", "ping"}})));
        step();
        if (round == 2) {
            // The relay's revoke does not write a list in the damaged one's place either.
            ASSERT_TRUE(relayed(r, {{"mcpRevoked", {{"grant", "g1"}, {"why", "the relay's own"}}}}));
        }
        const std::string after = "after" + std::to_string(round);
        ASSERT_TRUE(relayed(r, call(after, "g1", {{"jsonrpc", "2.0"}, {"id", round}, {"method", "ping"}})));
        bool answered = false;
        for (const json& message : untilReply(after)) {
            EXPECT_FALSE(message.contains("mcpState")) << round << ": " << message;
            EXPECT_FALSE(message.contains("mcpRevoke")) << round << ": " << message;
            if (message.contains("mcpReply") && message["mcpReply"]["id"] == after) {
                answered = true;
                EXPECT_EQ(message["mcpReply"]["body"]["error"]["code"], -32603) << round;
            }
        }
        EXPECT_TRUE(answered) << round;
    }
    // A new sign-in writes a grants file that decodes: the relay hears of it, and the sweeps
    // until then all had the grant.
    ClaudeRemote::addGrant("g2", ClaudeRemote::Approval{"b", "Claude", "claude.ai", RemoteIdentity::now()});
    step();
    state = sent(r, "mcpState");
    ASSERT_TRUE(state);
    EXPECT_EQ((*state)["grants"], json::array({"g2"}));
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(sweepMutex);
        return std::any_of(sweeps.begin(), sweeps.end(), [](const auto& s) { return s.second == std::vector<std::string>{"g2"}; });
    }, 20));
    std::lock_guard lock(sweepMutex);
    for (const auto& [on, grants] : sweeps) {
        EXPECT_TRUE(on);
        EXPECT_TRUE(grants == std::vector<std::string>{"g1"} || grants == std::vector<std::string>{"g2"}) << grants.size();
    }
}

}  // namespace
}  // namespace remoteGatewayConnectorTest
