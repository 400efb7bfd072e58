// The assistant connector's side of the relay: the connector's state told to the relay, the
// sign-in that the owner answers in the application, the grant recorded when the relay
// confirms the code, revocations from either side, and the assistant's MCP calls carried to
// the connector's server and its answers back. The relay ends the assistant's connection and
// sees every call: the connector answers only a relay this program was built for (or one on
// this machine), and for any other tells it is off and has no grants.

#include "TermCore/Gateway/RemoteGateway.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "RemoteCore/LinkLog.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "TermCore/Connector/ClaudeRemote.hpp"
#include "TermCore/Connector/ConnectorName.hpp"
#include "TermCore/Gateway/AnswerWorkers.hpp"
#include "TermCore/Gateway/RemoteGatewayLink.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <nlohmann/json.hpp>

using nlohmann::json;
using namespace Remote;

namespace Term {

namespace {

// Invalid UTF-8 is replaced by U+FFFD. With the library's default strict handling, dump() would
// throw on such a byte, and tool answers and error texts can hold whatever bytes a program wrote.
std::string dumped(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// A missing member and one of another type both give nullopt, so callers need one test for either.
std::optional<std::string> text(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A member that may be missing but is of `type` when present.
bool absentOr(const json& object, const char* key, json::value_t type) {
    auto it = object.find(key);
    // The parser stores a non-negative integer as number_unsigned, so for `"triesLeft": 3` the
    // type comparison alone fails. is_number_integer() is true for both the signed and the
    // unsigned kind.
    return it == object.end() || it->type() == type ||
           (type == json::value_t::number_integer && it->is_number_integer());
}

// A JSON-RPC error under the caller's own request id, so the assistant can match it to its call.
// -32603 is the standard's "internal error".
json busyReply(const json& id) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", -32603}, {"message", "The Mac is busy: try again."}}}};
}

}  // namespace

// One periodic pass. The sweep is posted with or without a relay, while the owner's answer and the
// state need a connected one.
void RemoteGateway::connectorStep() {
    if (connector.sweep) {
        const ClaudeRemote::Settings settings = ClaudeRemote::loadSettings();
        std::vector<std::string> grants;
        try {
            // When the grants cannot be loaded, the sweep is skipped for this step and the failure
            // logged. Going on with an empty list would look the same as having no grants.
            for (const ClaudeRemote::Grant& g : ClaudeRemote::loadGrants()) grants.push_back(g.id);
            // Stopping commands and closing sessions talk to other processes: off the queue.
            connectorWorkers_->post([sweep = connector.sweep, on = settings.enabled && VantorRelayURL::isBuiltOrLocal(),
                                     grants] { sweep(on, grants); });
        } catch (const ClaudeRemote::ConnectorError& e) {
            linkLog(std::string("connector: ") + e.what());
        }
    }
    if (relayConnected_) {
        sendAuthAnswer();
        publishConnectorState();
    }
}

// Tells the relay the whole connector state, not a change to it. It can be called on each step
// because a state equal to the last one sent is not sent again.
void RemoteGateway::publishConnectorState() {
    if (!relay_) return;
    const bool trusted = VantorRelayURL::isBuiltOrLocal();
    const ClaudeRemote::Settings settings = ClaudeRemote::loadSettings();
    const bool enabled = trusted && settings.enabled;
    // For a relay that is not trusted the list stays empty and the grants file is not even read.
    json grants = json::array();
    if (trusted) {
        try {
            for (const ClaudeRemote::Grant& g : ClaudeRemote::loadGrants()) grants.push_back(g.id);
        } catch (const ClaudeRemote::ConnectorError& e) {
            // Telling the relay "no grants" would drop every connection: nothing is told.
            linkLog(std::string("connector: ") + e.what());
            return;
        }
    }
    json state = {{"enabled", enabled}, {"version", connector.version}, {"grants", grants}};
    if (enabled) {
        state["name"] = ClaudeRemote::connectorName();
        // With exceptions turned off, malformed text parses to a "discarded" value, which would be
        // written out as something that is not JSON. The next line turns it into an empty list,
        // the same as when there is no tools callback.
        state["tools"] = connector.tools ? json::parse(connector.tools(), nullptr, false) : json::array();
        if (state["tools"].is_discarded()) state["tools"] = json::array();
        state["instructions"] = connector.instructions ? connector.instructions() : std::string();
        if (std::optional<Date> end = ClaudeRemote::connectWindowEnd()) {
            const double seconds = std::chrono::duration<double>(*end - RemoteIdentity::now()).count();
            // Rounded down to whole 10 seconds: with 47.3 s left, 4.73 is cut to 4 and 40000 ms is
            // sent. An exact figure would differ at each step, so the comparison with
            // connectorSent_ below would never hold and the state would be sent again every time.
            // Under 10 s it gives 0.
            state["connectForMs"] = static_cast<std::int64_t>(seconds / 10) * 10000;
        }
    }
    const std::string message = dumped(json{{"mcpState", state}});
    // Comparing text works because json objects keep their keys sorted: equal states give equal
    // strings.
    if (message == connectorSent_) return;
    connectorSent_ = message;
    relay_->pipe->sendText(message);
}

// Carries the owner's answer from the application to the relay. An "allow" is not yet a grant:
// handleConnector records it when mcpAuthResult comes back with ok.
void RemoteGateway::sendAuthAnswer() {
    std::optional<ClaudeRemote::Answer> answer = ClaudeRemote::readAnswer();
    if (!answer) return;
    // Removed before it is checked, so one answer is acted on at most once and an answer to an
    // older sign-in does not come back at the next step.
    ClaudeRemote::removeFile("claude-approval-answer.json");
    std::optional<ClaudeRemote::Approval> approval = ClaudeRemote::pendingApproval();
    if (!approval || approval->id != answer->id) return;
    json message;
    if (answer->allow) {
        // The grant id is chosen here and sent with the code, but kept in memory until the
        // verdict. The approval is copied along with it, so what gets recorded is the sign-in the
        // owner saw, even if the file has changed since.
        awaitingGrant_ = std::make_unique<AwaitingGrant>(AwaitingGrant{*approval, ClaudeRemote::randomHex(16)});
        message = {{"mcpAuthAnswer", {{"id", answer->id}, {"allow", true}, {"grant", awaitingGrant_->grant}, {"code", answer->code}}}};
    } else {
        // A refusal is final at once, so the approval goes now. After an "allow" it stays, since a
        // wrong code may leave further tries.
        ClaudeRemote::removeFile("claude-approval.json");
        message = {{"mcpAuthAnswer", {{"id", answer->id}, {"allow", false}}}};
    }
    if (relay_) relay_->pipe->sendText(dumped(message));
}

// Handles one message from the relay. The members are looked at independently, so a message may
// carry several, and one of the wrong shape is ignored. `generation` names the relay session the
// message came in on and goes with a call until its reply.
void RemoteGateway::handleConnector(const std::string& text, std::uint64_t generation) {
    const json message = json::parse(text, nullptr, false);
    if (!message.is_object()) return;
    const bool trusted = VantorRelayURL::isBuiltOrLocal();

    if (auto auth = message.find("mcpAuth"); auth != message.end() && auth->is_object() && trusted) {
        // The parameter `text` hides the helper of the same name, hence the qualified Term::text.
        std::optional<std::string> id = Term::text(*auth, "id");
        if (id && absentOr(*auth, "client", json::value_t::string) && absentOr(*auth, "redirect", json::value_t::string) &&
            ClaudeRemote::loadSettings().enabled && ClaudeRemote::connectWindowEnd()) {
            // The previous sign-in's outcome goes before the new approval is stored. Otherwise the
            // old verdict could be read as belonging to the new request.
            ClaudeRemote::removeFile("claude-outcome.json");
            ClaudeRemote::setPendingApproval(ClaudeRemote::approvalFor(*id, Term::text(*auth, "client"),
                                                                       Term::text(*auth, "redirect"), RemoteIdentity::now()));
        }
    }
    if (auto result = message.find("mcpAuthResult"); result != message.end() && result->is_object()) {
        std::optional<std::string> id = Term::text(*result, "id");
        // Only the sign-in whose answer the relay has is settled; a verdict on any other is dropped.
        if (id && awaitingGrant_ && awaitingGrant_->approval.id == *id && absentOr(*result, "ok", json::value_t::boolean) &&
            absentOr(*result, "triesLeft", json::value_t::number_integer)) {
            // Missing members count as a final refusal: `{"id": "x"}` alone gives ok = false and
            // triesLeft = 0, which ends the sign-in below.
            bool ok = result->value("ok", false);
            const std::int64_t triesLeft = result->contains("triesLeft") ? (*result)["triesLeft"].get<std::int64_t>() : 0;
            if (ok) {
                try {
                    // The grant is recorded before the two files are removed. If recording throws,
                    // they stay, and `ok` turns false so that the outcome written below reports a
                    // failure.
                    ClaudeRemote::addGrant(awaitingGrant_->grant, awaitingGrant_->approval);
                    ClaudeRemote::removeFile("claude-approval.json");
                    ClaudeRemote::removeFile("claude-connect.json");
                } catch (const ClaudeRemote::ConnectorError& e) {
                    // The owner is not told of a connection that is not there.
                    linkLog(std::string("connector: the grant was not recorded: ") + e.what());
                    ok = false;
                }
                awaitingGrant_.reset();
                // Called here so that a newly recorded grant reaches the relay without waiting for
                // the next step.
                publishConnectorState();
            } else if (triesLeft == 0) {
                // Out of tries: the sign-in ends. With triesLeft at 2, say, both the approval and
                // awaitingGrant_ stay, and the owner's next answer replaces awaitingGrant_ with a
                // fresh grant id.
                ClaudeRemote::removeFile("claude-approval.json");
                awaitingGrant_.reset();
            }
            // Written for a wrong code as well as for a settled sign-in, so the owner can be shown
            // how many tries remain.
            ClaudeRemote::writeOutcome(ClaudeRemote::Outcome{*id, ok, triesLeft});
        }
    }
    if (auto revoked = message.find("mcpRevoked"); revoked != message.end() && revoked->is_object()) {
        std::optional<std::string> grant = Term::text(*revoked, "grant");
        if (grant && absentOr(*revoked, "why", json::value_t::string)) {
            try {
                // The relay's word alone never replaces a grants file that does not decode.
                ClaudeRemote::revokeGrant(*grant, ClaudeRemote::WhenDamaged::keep);
            } catch (const ClaudeRemote::ConnectorError& e) {
                linkLog(std::string("connector: ") + e.what());
            }
            VantorStore::log(VantorStore::Action{RemoteIdentity::now(), "vantor", "remote_revoked", 0, "Claude",
                                                 Term::text(*revoked, "why").value_or("")});
        }
    }
    if (auto call = message.find("mcp"); call != message.end() && call->is_object() && trusted && connector.handle) {
        std::optional<std::string> id = Term::text(*call, "id");
        std::optional<std::string> grant = Term::text(*call, "grant");
        auto body = call->find("body");
        // The body must be an object: connectorCall reads its "id" with value(), which throws on
        // other JSON types.
        if (id && grant && Term::text(*call, "kind") == "call" && body != call->end() && body->is_object())
            connectorCall(*id, *grant, dumped(*body), generation);
    }
}

// Runs one assistant call on a worker and brings the reply back to the queue, where the relay is
// written to. Beyond the limit it answers "busy" at once instead of queueing.
void RemoteGateway::connectorCall(const std::string& id, const std::string& grant, const std::string& body,
                                  std::uint64_t generation) {
    // The counter is shared rather than reached through the gateway, so a job can still count
    // itself out after the gateway is gone.
    std::shared_ptr<std::atomic<std::size_t>> queued = connectorQueued_;
    // Running and waiting calls are counted together. The test and the increment below are
    // separate steps, so the limit is exact as long as calls enter here one at a time; the workers
    // just decrement.
    if (queued->load() >= connectorThreads + connectorWaiting) {
        const json request = json::parse(body, nullptr, false);
        sendOnRelay(generation, dumped(json{{"mcpReply", {{"id", id}, {"body", busyReply(request.value("id", json()))}}}}));
        return;
    }
    ++*queued;
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    std::shared_ptr<LinkQueue> queue = queue_;
    auto handle = connector.handle;
    connectorWorkers_->post([weak, queue, queued, handle, id, grant, body, generation] {
        std::optional<std::string> reply;
        try {
            reply = handle(body, grant);
        } catch (const std::exception& e) {
            linkLog(std::string("connector: a call failed: ") + e.what());
        }
        --*queued;
        // No reply, a thrown exception and a reply that is not JSON all become a null body. The
        // relay still gets an mcpReply for this id, so the call does not hang there.
        json replyBody = reply ? json::parse(*reply, nullptr, false) : json();
        if (replyBody.is_discarded()) replyBody = json();
        std::string message = dumped(json{{"mcpReply", {{"id", id}, {"body", replyBody}}}});
        // The size is that of the whole envelope as it would be sent. The replacement is a normal
        // tool result marked isError, under the request's own id, so the assistant can read the
        // advice and ask for less.
        if (message.size() > largestConnectorReply) {
            const json request = json::parse(body, nullptr, false);
            const json tooBig = {{"jsonrpc", "2.0"},
                                 {"id", request.is_object() ? request.value("id", json()) : json()},
                                 {"result",
                                  {{"isError", true},
                                   {"content", json::array({{{"type", "text"},
                                                             {"text", "The answer was over 1 MB: ask for less (offset/limit, a smaller image)."}}})}}}};
            message = dumped(json{{"mcpReply", {{"id", id}, {"body", tooBig}}}});
        }
        // The server's -32001 is taken to mean that the grant no longer holds. It is read from the
        // server's own reply, so replacing an oversized message above does not hide it.
        const bool revoked = replyBody.is_object() && replyBody.contains("error") && replyBody["error"].is_object() &&
                             replyBody["error"].value("code", 0) == -32001;
        queue->post([weak, generation, message, revoked, grant] {
            std::shared_ptr<RemoteGateway> self = weak.lock();
            if (!self) return;
            // The relay hears that the grant is gone before it gets the reply that shows it.
            if (revoked) self->sendOnRelay(generation, dumped(json{{"mcpRevoke", {{"grant", grant}}}}));
            self->sendOnRelay(generation, message);
        });
    });
}

// A call that came in during session 4 and ends during session 5 is not sent, since its id belongs
// to the earlier session.
void RemoteGateway::sendOnRelay(std::uint64_t generation, const std::string& text) {
    // An answer for a session that is gone is dropped.
    if (relay_ && generation == relayGeneration_) relay_->pipe->sendText(text);
}

}  // namespace Term
