// The gateway's listen session at the relay: its life (connect, ping every 30 s, back-off
// from 2 s to 60 s, a new session when the primary interface or the internet guard's link
// changes) and the relay's messages: device streams, live-activity tokens, the watch's
// replies and watches the relay dropped. The relay token travels in the session's address,
// which is therefore never logged with its query.

#include "TermCore/Gateway/RemoteGateway.hpp"

#include "LinkCore/LiveTokenIntake.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "RemoteCore/LinkLog.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "TermCore/Gateway/RemoteGatewayLink.hpp"
#include "TermCore/Host/RemoteSettings.hpp"
#include "VantorCore/Json/JsonValue.hpp"
#include "VantorCore/NetGuard/NetGuardFiles.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>

using namespace Remote;

namespace Term {

namespace {

std::optional<Json::Value> member(const Json::Value& object, std::string_view key) {
    try {
        return object.member(key);
    } catch (const Json::JsonError&) {
        return std::nullopt;
    }
}

// A member's text; nothing when it is missing or of another type.
std::optional<std::string> textMember(const Json::Value& object, std::string_view key) {
    try {
        std::optional<Json::Value> value = object.member(key);
        if (value) return value->asText();
    } catch (const Json::JsonError&) {
        // another type: skipped
    }
    return std::nullopt;
}

// A stream name the relay may give: 1 to 128 of A-Z a-z 0-9 . _ ~ -.
bool validStreamName(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '~' || c == '-';
    });
}

}  // namespace

bool RemoteGateway::relayAllowed(bool enabled) const {
    // While remote access is off the relay stays for the assistant connector, and for a
    // disarm of the watch still owed to the relay.
    return enabled || options_.watchdog->isArmed() || RemoteSettings::connectorOn(RemoteIdentity::folder());
}

void RemoteGateway::relayStep(bool enabled) {
    std::optional<std::string> primary = primaryInterface ? primaryInterface() : std::nullopt;
    // The link the internet guard has switched to: a switch may leave the default route
    // where it was for a while.
    std::optional<std::string> guarded;
    if (std::optional<NetGuardStatus> status = NetGuardFiles::status(VantorStore::directory(), options_.now()))
        guarded = status->active;
    const bool moved = (primary && relayPrimary_ && *primary != *relayPrimary_) ||
                       (guarded && relayGuarded_ && *guarded != *relayGuarded_);
    if (moved && relay_) {
        // A new network path: a new session on it at once.
        stopRelay();
        relayRetryAt_.reset();
    }
    if (primary) relayPrimary_ = primary;
    if (guarded) relayGuarded_ = guarded;
    if (!relayAllowed(enabled)) {
        // The relay hears that the connector went off before the session ends.
        if (relay_ && relayConnected_) publishConnectorState();
        stopRelay();
        return;
    }
    if (stepping_ && useRelay && !relay_ && (!relayRetryAt_ || options_.now() >= *relayRetryAt_)) connectRelay();
}

void RemoteGateway::connectRelay() {
    const std::uint64_t generation = ++relayGeneration_;
    connectorSent_.clear();
    // Each session checks in afresh, and only its own check-ins count towards the answer limit.
    options_.watchdog->forgetSent();
    relay_ = std::make_unique<Relay>();
    relay_->pipe = std::make_unique<WebSocketPipe>(
        VantorRelayURL::listen(RemoteIdentity::macID(), RemoteIdentity::relayToken()), options_.caFile);
    relay_->pipe->limitMessages(largestRelayMessage);
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    relay_->pipe->start(
        queue_, [] {},
        [weak, generation](std::string text) {
            if (std::shared_ptr<RemoteGateway> self = weak.lock()) self->relayMessage(generation, text);
        },
        [weak, generation](std::optional<std::string> reason) {
            if (std::shared_ptr<RemoteGateway> self = weak.lock()) self->relayClosed(generation, reason);
        });
    pingRelay(generation);
}

void RemoteGateway::pingRelay(std::uint64_t generation) {
    if (!relay_ || generation != relayGeneration_) return;
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    relay_->pipe->ping(
        [weak, generation](bool ok) {
            if (std::shared_ptr<RemoteGateway> self = weak.lock()) self->relayPong(generation, ok);
        },
        options_.pongDeadline);
}

void RemoteGateway::relayPong(std::uint64_t generation, bool ok) {
    if (!relay_ || generation != relayGeneration_) return;
    if (!ok) {
        relay_->pipe->close(WebSocketPipe::closeGoingAway);  // the close that follows backs off
        return;
    }
    const bool first = !relayConnected_;
    relayConnected_ = true;
    relayRetry_ = firstRetry;
    // A new session checks in with its first pong, not at the next step.
    if (first && stepping_) watchStep();
    publishConnectorState();
    told();
    schedule(pingPeriod, [generation](RemoteGateway& self) { self.pingRelay(generation); });
}

void RemoteGateway::relayMessage(std::uint64_t generation, const std::string& text) {
    if (!relay_ || generation != relayGeneration_) return;
    relayConnected_ = true;
    relayRetry_ = firstRetry;
    told();
    std::optional<Json::Value> value;
    try {
        value = Json::Value::parse(text, Json::Form::wire);
    } catch (const Json::JsonError&) {
        return;  // not JSON: ignored
    }
    if (!value->isObject()) return;
    handleConnector(text, generation);
    if (std::optional<std::string> stream = textMember(*value, "stream"); stream && RemoteIdentity::isEnabled()) {
        if (validStreamName(*stream))
            addLink(std::make_unique<WebSocketPipe>(
                        VantorRelayURL::stream(RemoteIdentity::macID(), *stream, RemoteIdentity::relayToken()),
                        options_.caFile),
                    true, {});
        else
            linkLog("relay: a stream name of " + std::to_string(stream->size()) + " bytes ignored");
    }
    watchReply(*value);
    if (std::optional<std::string> inbox = textMember(*value, "inbox")) LiveTokenIntake::take(*inbox);
    if (std::optional<Json::Value> gone = member(*value, "watchGone"); gone && gone->isObject()) {
        std::optional<Json::Value> devices = member(*gone, "devices");
        if (devices && devices->isArray())
            for (const Json::Value& device : devices->elements()) {
                try {
                    PushNotifier::forget(device.asText());
                } catch (const Json::JsonError&) {
                    // not a text: skipped
                }
            }
    }
}

void RemoteGateway::relayClosed(std::uint64_t generation, const std::optional<std::string>& reason) {
    if (auto closing = closingRelays_.find(generation); closing != closingRelays_.end()) {
        // One stopped here has sent its close: it goes once this report has been told.
        queue_->post([gone = std::shared_ptr<Relay>(std::move(closing->second))] {});
        closingRelays_.erase(closing);
        return;
    }
    if (!relay_ || generation != relayGeneration_) return;
    if (reason) linkLog("relay session ended: " + *reason);
    // The pipe is dropped off its own report.
    queue_->post([gone = std::shared_ptr<Relay>(std::move(relay_))] {});
    relayConnected_ = false;
    connectorSent_.clear();
    relayRetryAt_ = options_.now() + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(relayRetry_));
    relayRetry_ = std::min(lastRetry, relayRetry_ * 2);
    told();
}

void RemoteGateway::stopRelay() {
    if (!relay_) return;
    // Kept until its close report, so that the close is sent before the pipe goes; the
    // report is then not a failure.
    relay_->pipe->close(WebSocketPipe::closeNormal);
    closingRelays_[relayGeneration_++] = std::move(relay_);
    relayConnected_ = false;
    connectorSent_.clear();
    told();
}

}  // namespace Term
