#include "TermCore/Gateway/RemoteGateway.hpp"

#include "LinkCore/PushStoreFixture.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TermCore/Host/Waiting.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <nlohmann/json.hpp>

#include <atomic>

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
            if (grant == "revoked") return json{{"jsonrpc", "2.0"}, {"id", request["id"]}, {"error", {{"code", -32001}}}}.dump();
            if (request.value("method", "") == "big") return json{{"id", request["id"]}, {"result", std::string(2'000'000, 'x')}}.dump();
            ++calls;
            return json{{"jsonrpc", "2.0"}, {"id", request["id"]}, {"result", {{"method", request["method"]}, {"grant", grant}}}}.dump();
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

    TestFolder folder;
    std::shared_ptr<Term::RemoteGateway> gateway;
    std::atomic<int> calls{0};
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

}  // namespace
}  // namespace remoteGatewayConnectorTest
