#include "RemoteCore/MacPeer.hpp"

#include "Platform/Base64.hpp"
#include "Platform/Discovery.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "RemoteCore/ScreenStreams.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TCPPipe.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "RemoteCore/WebSocketPipe.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"

#include <cstdlib>
#include <unistd.h>

namespace Remote {

namespace {

constexpr std::chrono::milliseconds relayFallback{2'500};
constexpr std::chrono::milliseconds statusPoll{3'000};
constexpr std::chrono::milliseconds reconnect{5'000};

bool sameFlavor(const LinkFlavor& a, const LinkFlavor& b) {
    return a.scheme == b.scheme && a.bonjourType == b.bonjourType && a.prologue == b.prologue;
}

}  // namespace

// What the channel reported, with the generation of the channel that reported it.
struct MacPeer::Event {
    std::uint64_t generation = 0;
    SecureChannel::Event event;
};

std::string MacPeer::State::text() const {
    switch (kind) {
    case Kind::failed: return "failed(" + reason + ")";
    case Kind::searching: return "searching";
    case Kind::connecting: return "connecting";
    case Kind::connected: return "connected";
    case Kind::rejected: return "rejected";
    }
    return "searching";
}

void jsonEncode(Json::Writer& w, const MacPeer::Paired& paired) {
    w.beginObject();
    w.key("macID");
    w.text(paired.macID);
    w.key("macName");
    w.text(paired.macName);
    w.key("macKey");
    w.text(Base64::encoded(paired.macKey));
    w.endObject();
}

void jsonDecode(const Json::Value& v, MacPeer::Paired& paired) {
    auto required = [&](std::string_view key) {
        std::optional<Json::Value> member = v.member(key);
        if (!member) throw Json::JsonError("missing member \"" + std::string(key) + "\"");
        return member->asText();
    };
    paired.macID = required("macID");
    paired.macName = required("macName");
    std::optional<std::string> key = Base64::decoded(required("macKey"));
    if (!key) throw Json::JsonError("macKey is not base64");
    paired.macKey = *key;
}

std::shared_ptr<MacPeer> MacPeer::make(Paired paired, std::optional<std::string> pendingCode,
                                       Crypto::X25519Key staticKey, std::string deviceName, LinkFlavor flavor,
                                       Surroundings surroundings) {
    return std::shared_ptr<MacPeer>(new MacPeer(std::move(paired), std::move(pendingCode), std::move(staticKey),
                                                std::move(deviceName), std::move(flavor), std::move(surroundings)));
}

std::shared_ptr<MacPeer> MacPeer::make(const PairingInfo& pairing, Crypto::X25519Key staticKey, std::string deviceName,
                                       LinkFlavor flavor, Surroundings surroundings) {
    return make(Paired{pairing.macID, pairing.macName, pairing.key}, pairing.code, std::move(staticKey),
                std::move(deviceName), std::move(flavor), std::move(surroundings));
}

MacPeer::MacPeer(Paired paired, std::optional<std::string> pendingCode, Crypto::X25519Key staticKey,
                 std::string deviceName, LinkFlavor flavor, Surroundings surroundings)
    : id_(paired.macID),
      paired_(std::move(paired)),
      staticKey_(std::move(staticKey)),
      deviceName_(std::move(deviceName)),
      flavor_(std::move(flavor)),
      around_(std::move(surroundings)),
      queue_(LinkQueue::make("mac.peer")),
      pendingCode_(std::move(pendingCode)),
      screen_(std::make_shared<ScreenStreams>()) {
    if (!around_.scheduler) around_.scheduler = Scheduler::steady();
    if (!around_.environment) {
        around_.environment = [](const std::string& name) -> std::optional<std::string> {
            const char* value = std::getenv(name.c_str());
            return value ? std::optional<std::string>(value) : std::nullopt;
        };
    }
    if (!around_.viewerUid) around_.viewerUid = ::getuid();
    // Every hand-off to the main thread goes through the gate, which the peer closes when it goes:
    // its channel, listener and timers may still report afterwards, and then reach nothing.
    gate_ = std::make_shared<Gate>();
    gate_->main = std::move(around_.main);
    around_.main = [gate = gate_](std::function<void()> work) {
        std::lock_guard lock(gate->mutex);
        if (gate->open) gate->main(std::move(work));
    };
}

MacPeer::~MacPeer() {
    {
        std::lock_guard lock(gate_->mutex);
        gate_->open = false;
    }
    for (Timer* timer : {&fallback_, &poll_, &retry_, &screenIdle_}) invalidate(*timer);
    browser_.reset();
    if (channel_) channel_->close();
    if (screenListener_) screenListener_->cancel();
    screen_->removeAll();
    screen_->setChannel(nullptr);
}

void MacPeer::onMain(std::function<void(MacPeer&)> work) {
    around_.main([weak = weak_from_this(), work = std::move(work)] {
        if (auto self = weak.lock()) work(*self);
    });
}

void MacPeer::schedule(Timer MacPeer::*timer, std::chrono::milliseconds delay, void (MacPeer::*fire)()) {
    invalidate(this->*timer);
    auto token = std::make_shared<Scheduler::Token>(0);
    *token = around_.scheduler->after(delay, [weak = weak_from_this(), main = around_.main, timer, token, fire] {
        main([weak, timer, token, fire] {
            auto self = weak.lock();
            if (!self) return;
            // Invalidated after it fell due but before its turn on this thread: it does not run.
            if (((*self).*timer).token != *token) return;
            ((*self).*timer).token.reset();
            ((*self).*fire)();
        });
    });
    (this->*timer).token = *token;
}

void MacPeer::invalidate(Timer& timer) {
    if (timer.token) around_.scheduler->cancel(*timer.token);
    timer.token.reset();
}

void MacPeer::setState(State state) {
    if (state_ == state) return;
    state_ = std::move(state);
    if (changed) changed();
}

void MacPeer::preview(State state, std::optional<RemoteStatus> status, bool viaRelay) {
    disconnect();
    previewed_ = true;
    state_ = std::move(state);
    status_ = std::move(status);
    viaRelay_ = viaRelay;
}

void MacPeer::connect() {
    if (previewed_) return;
    active_ = true;
    if (channel_ || searching_) return;  // an attempt is under way
    if (paired_.macKey.size() != 32) return;
    invalidate(retry_);
    // Whatever an earlier channel still reports belongs to an attempt that is over.
    ++generation_;
    setState(State::of(State::Kind::searching));
    if (around_.environment("TAVRIN_PEER_RELAY") == std::optional<std::string>("1")) {
        open(Route{true, {}, 0});
        return;
    }
    searching_ = true;
    if (around_.discovery) {
        const std::uint64_t attempt = generation_;
        browser_ = around_.discovery->browse(
            flavor_.bonjourType,
            [weak = weak_from_this(), main = around_.main, macID = paired_.macID, attempt](std::vector<Discovery::Service> results) {
                for (const Discovery::Service& service : results) {
                    auto id = service.txt.find("id");
                    if (id == service.txt.end() || id->second != macID) continue;
                    main([weak, attempt, route = Route{false, service.host, service.port}] {
                        auto self = weak.lock();
                        if (self && self->generation_ == attempt && self->searching_) self->open(route);
                    });
                    return;
                }
            });
    }
    schedule(&MacPeer::fallback_, relayFallback, &MacPeer::fallBackToRelay);
}

void MacPeer::fallBackToRelay() {
    if (searching_) open(Route{true, {}, 0});
}

void MacPeer::open(const Route& route) {
    if (channel_ || !active_) return;
    // From here the other route is no longer tried.
    searching_ = false;
    browser_.reset();
    invalidate(fallback_);

    std::unique_ptr<MessagePipe> pipe;
    if (route.relay) {
        pipe = std::make_unique<WebSocketPipe>(VantorRelayURL::connect(paired_.macID), around_.relayCA);
    } else {
        pipe = std::make_unique<TCPPipe>(TcpConnection::to(route.host, route.port));
    }
    if (viaRelay_ != route.relay) {
        viaRelay_ = route.relay;
        if (changed) changed();
    }
    std::shared_ptr<SecureChannel> channel = SecureChannel::make(std::move(pipe), NoiseIK::Role::initiator, staticKey_,
                                                                 paired_.macKey, queue_, flavor_,
                                                                 around_.handshakeDeadline);
    setState(State::of(State::Kind::connecting));
    const std::uint64_t generation = ++generation_;
    channel->onEvent = [weak = weak_from_this(), main = around_.main, screen = std::weak_ptr(screen_),
                        generation](SecureChannel::Event e) {
        // Screen bytes go straight to their viewer without waiting for the main thread.
        if (e.kind == SecureChannel::Event::Kind::frame && e.frame.kind == Term::TermFrame::Kind::output &&
            RemoteScreen::isStreamID(e.frame.session)) {
            if (auto streams = screen.lock()) streams->deliver(e.frame.session, std::move(e.frame.bytes));
            return;
        }
        main([weak, event = Event{generation, std::move(e)}] {
            if (auto self = weak.lock()) self->handle(event);
        });
    };
    screen_->setChannel(channel);
    channel_ = channel;
    std::string hello = RemoteHello{deviceName_, 1, std::nullopt, pendingCode_, std::nullopt}.encoded().value_or("");
    channel->start(std::move(hello));
}

void MacPeer::handle(const Event& event) {
    if (event.generation != generation_) return;  // from a channel that has been replaced
    switch (event.event.kind) {
    case SecureChannel::Event::Kind::ready: handleReady(event.event.peerHello); break;
    case SecureChannel::Event::Kind::closed: handleClosed(event.event.reason); break;
    case SecureChannel::Event::Kind::frame:
        if (event.event.frame.kind == Term::TermFrame::Kind::control) handleControl(event.event.frame.message);
        break;
    }
}

void MacPeer::handleReady(const std::string& peerHello) {
    pendingCode_.reset();
    setState(State::of(State::Kind::connected));
    if (std::optional<RemoteHello> hello = RemoteHello::decoded(peerHello); hello && hello->name != paired_.macName) {
        paired_.macName = hello->name;
        if (changed) changed();
        if (renamed) renamed(paired_);
    }
    if (ready) ready();
    invalidate(poll_);
    if (sameFlavor(flavor_, LinkFlavor::main)) pollStatus();
}

void MacPeer::pollStatus() {
    requestStatus();
    schedule(&MacPeer::poll_, statusPoll, &MacPeer::pollStatus);
}

void MacPeer::handleClosed(const std::optional<std::string>& reason) {
    channel_.reset();
    screen_->setChannel(nullptr);
    invalidate(poll_);
    stopScreens();
    if (pendingCode_) {
        setState(State::of(State::Kind::rejected));
        active_ = false;
        return;
    }
    setState(reason ? State::failed(*reason) : State::of(State::Kind::searching));
    if (active_) schedule(&MacPeer::retry_, reconnect, &MacPeer::connect);
}

void MacPeer::handleControl(const Term::TermMessage& message) {
    const std::string& op = message.op;
    if (op == "screen.opened" || op == "screen.closed") {
        handleScreenReply(message);
    } else if (op == "vantor.status") {
        status_ = RemotePayload::payload<RemoteStatus>(message);
        if (changed) changed();
    } else if (op == "vantor.push.register") {
        if (std::optional<RemoteResult> result = RemotePayload::payload<RemoteResult>(message); result && registered)
            registered(result->ok);
    } else if (op == "vantor.quit" || op == "vantor.stop") {
        notice_ = RemotePayload::payload<RemoteResult>(message);
        if (changed) changed();
        requestStatus();
    } else if (op == "error") {
        if (screenProbe_) {
            answerProbe(RemoteScreen::Refusal::unknown);
            return;
        }
        RemoteResult result;
        result.ok = false;
        result.message = message.error.value_or("error");
        notice_ = result;
        if (changed) changed();
    } else if (received) {
        received(message);
    }
}

void MacPeer::sendControl(const Term::TermMessage& message) {
    if (channel_) channel_->send(Term::TermFrame::control(message));
}

void MacPeer::requestStatus() { sendControl(RemotePayload::bare("vantor.status")); }

void MacPeer::quit(const RemoteApp& app, bool force) {
    sendControl(RemotePayload::message("vantor.quit", RemoteQuit{app.name, app.bundlePath, app.bundleID, app.pid, force}));
}

void MacPeer::stop(const RemoteTask& task) { sendControl(RemotePayload::message("vantor.stop", RemoteStop{task.pid})); }

void MacPeer::send(Term::TermFrame frame) {
    if (channel_) channel_->send(std::move(frame));
}

void MacPeer::disconnect() {
    active_ = false;
    invalidate(poll_);
    invalidate(fallback_);
    invalidate(retry_);
    searching_ = false;
    browser_.reset();
    if (channel_) {
        channel_->close();  // its closed event, without a reason, settles the state
        channel_.reset();
    }
    stopScreens();
}

}  // namespace Remote
