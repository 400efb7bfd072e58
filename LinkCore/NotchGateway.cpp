/*
 * Lets phones reach this machine over TCP or through a relay, and answers the requests they send.
 * A repeating step on one serial queue compares what is wanted with what exists, and starts or
 * stops the listener and the relay session to match. Both ways in meet in accept(), which wraps
 * the connection in an encrypted channel; a link must then be authorised and deliver a decrypted
 * frame before its requests are handled. Other threads and timers hop to the queue holding weak
 * pointers, and generation numbers make late reports from a replaced listener, session or step
 * chain count for nothing.
 */
#include "LinkCore/NotchGateway.hpp"

#include "LinkCore/LiveTokenIntake.hpp"
#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/Paths.hpp"
#include "Platform/SystemSleep.hpp"
#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/LinkLog.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "RemoteCore/SecureChannel.hpp"
#include "RemoteCore/TCPPipe.hpp"
#include "RemoteCore/TcpListener.hpp"
#include "RemoteCore/UrlText.hpp"
#include "RemoteCore/VantorRelayURL.hpp"
#include "RemoteCore/WebSocketPipe.hpp"
#include "RemoteCore/Wire/RemoteActions.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "VantorCore/Json/JsonValue.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace Remote;

namespace {

// The member `key` of an object when it is text.
std::optional<std::string> textMember(const Json::Value& object, std::string_view key) {
    try {
        std::optional<Json::Value> member = object.member(key);
        // A member of another type throws here, and the catch gives it the same empty answer as a
        // missing one, so one odd field does not stop the rest of a relay message from being read.
        if (member) return member->asText();
    } catch (const Json::JsonError&) {
        // another type: ignored
    }
    return std::nullopt;
}

}  // namespace

// One link: its channel, once admitted the peer's static key, and whether a transport
// message from the peer has decrypted (only then is it one of the links).
struct NotchGateway::Link {
    std::shared_ptr<SecureChannel> channel;
    std::string key;
    bool proven = false;
};

// The listener with its announcement and the thread that takes its connections.
struct NotchGateway::Listening {
    std::unique_ptr<TcpListener> listener;
    std::unique_ptr<Discovery::Handle> published;
    std::thread acceptor;
    // The order matters. The announcement is withdrawn before the port closes, closing the
    // listener makes the blocked accept() return, and only then can the join finish. The acceptor
    // uses the listener through a raw pointer, so the thread must have ended before the members
    // are destroyed.
    ~Listening() {
        published.reset();
        if (listener) listener->close();
        if (acceptor.joinable()) acceptor.join();
    }
};

// The relay listen session.
struct NotchGateway::Relay {
    std::unique_ptr<WebSocketPipe> pipe;
};

std::shared_ptr<NotchGateway> NotchGateway::make() { return make(Options{}); }

std::shared_ptr<NotchGateway> NotchGateway::make(Options options) {
    // The constructor is private, so make_shared cannot reach it. A shared_ptr must own the
    // gateway from the start, because weak_from_this() is what its posted jobs and callbacks hold.
    return std::shared_ptr<NotchGateway>(new NotchGateway(std::move(options)));
}

NotchGateway::NotchGateway(Options options) : options_(std::move(options)), queue_(LinkQueue::make("notch.gateway")) {
    // Gaps in the options are filled here, so later code can call discovery, now and transport
    // without testing them. An empty after is left as it is: schedule() tests for it and uses the
    // queue's timer instead.
    if (!options_.discovery) options_.discovery = Discovery::avahi(SystemSleep::systemBusAddress());
    if (!options_.now) options_.now = [] { return Clock::now(); };
    if (!options_.transport) options_.transport = PushNotifier::httpTransport();
    ai = [] {
        RemoteAI page;
        page.at = Clock::now();
        return page;
    };
    yields = [] { return true; };
    kelvane = [] { return productRemoteOn(); };
}

NotchGateway::~NotchGateway() {
    // Whatever is left goes with the queue; the links' channels close with their pipes.
    listener_.reset();
    if (relay_) relay_->pipe->close(WebSocketPipe::closeNormal);
}

// The timer may fire on another thread, so the work hops to the queue before it touches the
// gateway. Both the gateway and the queue are held weakly: a pending timer keeps neither alive,
// and its work is dropped when either has gone.
void NotchGateway::schedule(std::chrono::milliseconds delay, std::function<void(NotchGateway&)> work) {
    std::weak_ptr<NotchGateway> weak = weak_from_this();
    std::weak_ptr<LinkQueue> queue = queue_;
    auto hop = [weak, queue, work = std::move(work)] {
        std::shared_ptr<LinkQueue> q = queue.lock();
        if (!q) return;
        q->post([weak, work] {
            if (std::shared_ptr<NotchGateway> self = weak.lock()) work(*self);
        });
    };
    if (options_.after) options_.after(delay, std::move(hop));
    else queue_->after(delay, std::move(hop));
}

void NotchGateway::start() {
    std::weak_ptr<NotchGateway> weak = weak_from_this();
    queue_->post([weak] {
        std::shared_ptr<NotchGateway> self = weak.lock();
        if (!self) return;
        self->stepping_ = true;
        // A new number ends the chain of steps begun by an earlier start(): its next timer sees
        // the old number and does not schedule again. Two calls to start() therefore leave one
        // chain running, not two.
        const std::uint64_t generation = ++self->stepGeneration_;
        self->tick();
        self->scheduleStep(generation);
    });
}

// Each step schedules the next one after it has run, so the time a tick takes is added to the
// period and steps never pile up.
void NotchGateway::scheduleStep(std::uint64_t generation) {
    schedule(stepPeriod, [generation](NotchGateway& self) {
        if (!self.stepping_ || self.stepGeneration_ != generation) return;
        self.tick();
        self.scheduleStep(generation);
    });
}

void NotchGateway::refresh() {
    std::weak_ptr<NotchGateway> weak = weak_from_this();
    queue_->post([weak] {
        if (std::shared_ptr<NotchGateway> self = weak.lock()) {
            self->stepping_ = true;
            self->tick();
        }
    });
}

// Blocks until the queue has done the work. The job uses this and the locals by reference, which
// is sound because the caller cannot leave before finished is set. Raising the step generation
// also cancels the timer already under way.
void NotchGateway::stop() {
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    queue_->post([&] {
        stepping_ = false;
        ++stepGeneration_;
        stopListener();
        stopRelay();
        for (auto& [key, link] : links_) link->channel->close();
        // The lock is held through notify_all, so the waiting caller cannot wake, return and
        // destroy the condition variable while it is still being notified.
        std::lock_guard lock(m);
        finished = true;
        done.notify_all();
    });
    std::unique_lock lock(m);
    done.wait(lock, [&] { return finished; });
}

// Reads the last published state on the queue and waits for it, so no member needs a lock of its
// own. A call from the queue itself, for example inside onState, would wait for a job that cannot
// start until the call returns.
NotchGateway::State NotchGateway::state() const {
    std::mutex m;
    std::condition_variable done;
    std::optional<State> said;
    queue_->post([&] {
        std::lock_guard lock(m);
        said = said_;
        done.notify_all();
    });
    std::unique_lock lock(m);
    done.wait(lock, [&] { return said.has_value(); });
    return *said;
}

std::optional<std::uint16_t> NotchGateway::boundPort() const {
    std::mutex m;
    std::condition_variable done;
    bool read = false;
    std::optional<std::uint16_t> port;
    queue_->post([&] {
        std::lock_guard lock(m);
        port = boundPort_;
        read = true;
        done.notify_all();
    });
    std::unique_lock lock(m);
    done.wait(lock, [&] { return read; });
    return port;
}

std::optional<Date> NotchGateway::nextRelayAttempt() const {
    std::mutex m;
    std::condition_variable done;
    bool read = false;
    std::optional<Date> at;
    queue_->post([&] {
        std::lock_guard lock(m);
        // The retry time is kept when a new session opens, so it is reported only while there is
        // no session; otherwise a time already used would be returned.
        if (!relay_) at = relayRetryAt_;
        read = true;
        done.notify_all();
    });
    std::unique_lock lock(m);
    done.wait(lock, [&] { return read; });
    return at;
}

bool NotchGateway::productRemoteOn() { return RemoteIdentity::isEnabled(RemoteIdentity::defaultFolder()); }

std::filesystem::path NotchGateway::linkFolder() { return Paths::dataHome() / "Lintra" / "link"; }

// The name is put into a stream URL, so only characters that need no escaping there are accepted.
// The comparisons are by byte range, so the locale plays no part and any byte of a non-ASCII
// character is refused.
bool NotchGateway::validStreamName(const std::string& name) {
    if (name.empty() || name.size() > 128) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '~' || c == '-';
    });
}

// With remote access on, the gateway stands down only when both yields() and kelvane() are true.
// If yields() is false, kelvane() is not even asked.
bool NotchGateway::shouldRun() const { return RemoteIdentity::isEnabled() && (!yields() || !kelvane()); }

// Brings what exists in line with what is wanted, and may be called at any time on the queue: with
// nothing to change it starts nothing and reports nothing. It works out on and run separately,
// because the state tells "switched off" from "on but yielding".
void NotchGateway::tick() {
    const bool on = RemoteIdentity::isEnabled();
    const bool run = on && (!yields() || !kelvane());
    if (!run) {
        stopListener();
        stopRelay();
        for (auto& [key, link] : links_) link->channel->close();
    } else if (stepping_) {
        if (!listener_) startListener();
        // The retry time is looked at only when a tick runs, so it is a lower bound. A wait of 2
        // seconds, for example, usually ends at the next 3 second step.
        if (useRelay && !relay_ && (!relayRetryAt_ || options_.now() >= *relayRetryAt_)) startRelay();
    }
    std::set<std::string> paired;
    for (const RemoteIdentity::Device& device : RemoteIdentity::devices()) paired.insert(device.key.raw);
    State now{on, on && !run, listener_ != nullptr, relayConnected_, 0};
    for (auto& [key, link] : links_) {
        // An empty key means the link has not been authorised yet, so there is no device to
        // compare; the handshake deadline deals with it if it stays that way.
        if (link->key.empty()) continue;
        if (!paired.count(link->key)) link->channel->close();
        now.links += link->proven;
    }
    // said_ starts as an all-false State, so a first tick that finds everything off tells onState
    // nothing.
    if (now != said_) {
        said_ = now;
        if (onState) onState(now);
    }
}

void NotchGateway::startListener() {
    auto listening = std::make_unique<Listening>();
    try {
        // Port 0 lets the system choose a free port. The real number is read back below for the
        // announcement and for boundPort().
        listening->listener = std::make_unique<TcpListener>(options_.listenHost, 0);
    } catch (const ListenError& e) {
        linkLog(std::string("notch listener: ") + e.what());
        return;  // the next step tries again
    }
    const std::uint64_t generation = ++listenerGeneration_;
    const std::uint16_t port = listening->listener->port();
    if (advertise)
        listening->published = options_.discovery->publish(RemoteIdentity::deviceName(), LinkFlavor::notch.bonjourType,
                                                           port, {{"id", RemoteIdentity::macID()}});
    TcpListener* listener = listening->listener.get();
    std::weak_ptr<NotchGateway> weak = weak_from_this();
    std::shared_ptr<LinkQueue> queue = queue_;
    // The thread does nothing but wait in accept() and post; every decision is left to the queue.
    // It captures the generation by value, so a connection taken just before a restart is
    // recognised as belonging to the old listener.
    listening->acceptor = std::thread([listener, weak, queue, generation] {
        for (;;) {
            int fd = listener->accept();
            if (fd < 0) {
                // Closed here, or failed: a failed listener is replaced by the next step.
                queue->post([weak, generation] {
                    if (std::shared_ptr<NotchGateway> self = weak.lock()) self->listenerFailed(generation);
                });
                return;
            }
            queue->post([weak, generation, fd] {
                if (std::shared_ptr<NotchGateway> self = weak.lock()) self->connectionArrived(generation, fd);
                else ::close(fd);
            });
        }
    });
    listener_ = std::move(listening);
    boundPort_ = port;
    // Posted rather than called, because startListener() runs inside tick() and a direct call
    // would nest one tick in another.
    queue_->post([weak] {
        if (std::shared_ptr<NotchGateway> self = weak.lock()) self->tick();
    });
}

void NotchGateway::stopListener() {
    listener_.reset();
    boundPort_.reset();
}

// The acceptor posts this after a deliberate close too. By then listener_ is empty or a newer
// listener has a higher generation, so the report is ignored; only a failure of the current
// listener gets past the test.
void NotchGateway::listenerFailed(std::uint64_t listener) {
    if (!listener_ || listener != listenerGeneration_) return;  // one closed here
    linkLog("notch listener failed; making a new one");
    stopListener();
    tick();
}

void NotchGateway::connectionArrived(std::uint64_t listener, int fd) {
    // The descriptor gets an owner before anything is checked, so each early return closes it.
    auto pipe = std::make_unique<TCPPipe>(TcpConnection::accepted(fd));
    if (!listener_ || listener != listenerGeneration_ || !shouldRun()) return;  // the pipe closes the connection
    accept(std::move(pipe));
}

void NotchGateway::accept(std::unique_ptr<MessagePipe> pipe) {
    // Answered or not, a link that has proved nothing is pending.
    const auto pending = std::count_if(links_.begin(), links_.end(), [](const auto& l) { return !l.second->proven; });
    // The new link is not yet in the map, so with 15 others pending it is let in as the sixteenth,
    // and with 16 pending it is dropped. Proven links have their own limit, so waiting ones do not
    // use up their places.
    const auto proven = static_cast<std::size_t>(links_.size()) - static_cast<std::size_t>(pending);
    if (!shouldRun() || static_cast<std::size_t>(pending) > pendingLimit || proven >= linksInAll)
        return;  // dropping it closes it
    auto link = std::make_shared<Link>();
    link->channel = SecureChannel::make(std::move(pipe), NoiseIK::Role::responder, RemoteIdentity::identityKey(),
                                        std::nullopt, queue_, LinkFlavor::notch, handshakeDeadline);
    Link* id = link.get();
    // The map owns the link and is keyed by its address, so a raw pointer can be checked with
    // count() before use.
    links_[id] = link;
    std::weak_ptr<NotchGateway> weak = weak_from_this();
    std::weak_ptr<Link> weakLink = link;
    // The callbacks hold the link weakly. The link owns the channel and the channel owns the
    // callbacks, so a strong pointer here would form a cycle that keeps all of them alive.
    link->channel->authorize = [weak, weakLink](const std::string& key,
                                                const std::string& hello) -> std::optional<std::string> {
        std::shared_ptr<NotchGateway> self = weak.lock();
        std::shared_ptr<Link> l = weakLink.lock();
        if (!self || !l) return std::nullopt;
        return self->authorizeLink(key, hello, l.get());
    };
    link->channel->onEvent = [weak, weakLink](SecureChannel::Event e) {
        std::shared_ptr<NotchGateway> self = weak.lock();
        std::shared_ptr<Link> l = weakLink.lock();
        if (!self || !l || !self->links_.count(l.get())) return;
        switch (e.kind) {
        case SecureChannel::Event::Kind::ready: self->tick(); break;
        case SecureChannel::Event::Kind::frame:
            // Proof comes before handling, so the first request of a link is answered only once
            // the link has been counted and found within the limit.
            if (!self->prove(l.get())) break;
            if (e.frame.kind == Term::TermFrame::Kind::control) self->handle(e.frame.message, l.get());
            break;
        case SecureChannel::Event::Kind::closed: self->linkClosed(l.get()); break;
        }
    };
    link->channel->start();
    // A link that has not proved itself by its deadline ends, answered or not.
    schedule(handshakeDeadline, [weakLink](NotchGateway& self) {
        std::shared_ptr<Link> l = weakLink.lock();
        if (l && self.links_.count(l.get()) && !l->proven) l->channel->close();
    });
}

// The limit is tested again here because accept() counts only links already proven. With 63
// proven, several pending links may have been let in; the first to prove itself becomes the 64th
// and the next is closed.
bool NotchGateway::prove(Link* link) {
    // A frame decrypted: the phone holds the handshake's keys, not just a copy of its first
    // message.
    if (link->proven) return true;
    const auto proven = std::count_if(links_.begin(), links_.end(), [](const auto& l) { return l.second->proven; });
    if (link->key.empty() || static_cast<std::size_t>(proven) >= linksInAll) {
        link->channel->close();
        return false;
    }
    link->proven = true;
    RemoteIdentity::noteSeen(link->key);
    tick();  // the link count changes
    return true;
}

// Returns the hello to send back, or nothing to refuse the peer. The key is stored only after
// authorisation, so a non-empty key elsewhere means the device was admitted.
std::optional<std::string> NotchGateway::authorizeLink(const std::string& key, const std::string& hello, Link* link) {
    std::optional<RemoteHello> decoded = RemoteHello::decoded(hello);
    if (!decoded || !links_.count(link) || !RemoteIdentity::authorize(key, *decoded)) return std::nullopt;
    link->key = key;
    return RemoteHello::make(RemoteIdentity::deviceName(), RemoteIdentity::macID()).encoded();
}

void NotchGateway::linkClosed(Link* link) {
    // The link object goes after this event has been told.
    auto it = links_.find(link);
    if (it == links_.end()) return;
    // The event comes from the link's own channel, so the last reference must not go while that
    // call is on the stack. The empty job keeps the link until the queue reaches it.
    std::shared_ptr<Link> kept = std::move(it->second);
    links_.erase(it);
    queue_->post([kept] {});
    tick();
}

void NotchGateway::reply(Link* link, const Term::TermMessage& message) {
    if (links_.count(link)) link->channel->send(Term::TermFrame::control(message));
}

void NotchGateway::handle(const Term::TermMessage& message, Link* link) {
    auto result = [](bool ok, const char* en, const char* ru, const char* he) {
        RemoteResult r;
        r.ok = ok;
        r.message = en;
        r.messageRu = ru;
        r.messageHe = he;
        return r;
    };
    if (message.op == RemoteOp::ai) {
        if (shouldRun()) reply(link, RemotePayload::message(RemoteOp::ai, ai()));
    } else if (message.op == RemoteOp::pushRegister) {
        std::optional<RemotePushRegistration> registration = RemotePayload::payload<RemotePushRegistration>(message);
        if (!registration || link->key.empty()) return;
        // Read before the registration is moved away below. An empty token is the phone's way of
        // turning notifications off, and it goes through the same registration call.
        const bool on = !registration->token.empty();
        PushNotifier::registerDevice(std::move(*registration), base64URLEncoded(link->key));
        reply(link, RemotePayload::message(RemoteOp::pushRegister,
                                           on ? result(true, "Notifications on", "Уведомления включены", "ההתראות פועלות")
                                              : result(true, "Notifications off", "Уведомления выключены",
                                                       "ההתראות כבויות")));
    } else if (message.op == RemoteOp::pushTest) {
        std::weak_ptr<NotchGateway> weak = weak_from_this();
        // The test with count() keeps operator[] from inserting an empty entry for a link that has
        // left the map.
        std::weak_ptr<Link> weakLink = links_.count(link) ? links_[link] : nullptr;
        PushNotifier::postTest(
            "test", std::nullopt, RemoteIdentity::deviceName(),
            [weak, weakLink, queue = queue_, result](PushNotifier::Tokens accepted, PushNotifier::Tokens) {
                const bool sent = !accepted.empty();
                // The answer to the post may come late and on another thread. It returns to the
                // queue, and if the phone has left meanwhile, reply() or the weak pointer drops
                // it.
                queue->post([weak, weakLink, sent, result] {
                    std::shared_ptr<NotchGateway> self = weak.lock();
                    std::shared_ptr<Link> l = weakLink.lock();
                    if (!self || !l) return;
                    self->reply(l.get(), RemotePayload::message(
                                             RemoteOp::pushTest,
                                             sent ? result(true, "Test notification sent",
                                                           "Проверочное уведомление отправлено", "נשלחה התראת בדיקה")
                                                  : result(false, "The relay did not take the notification",
                                                           "Ретранслятор не принял уведомление",
                                                           "הממסר לא קיבל את ההתראה")));
                });
            },
            options_.transport);
    } else {
        // An unknown request gets an error that names it, for example "unknown foo" for the op
        // foo, and the link stays open.
        Term::TermMessage error;
        error.op = "error";
        error.error = "unknown " + message.op;
        reply(link, error);
    }
}

void NotchGateway::startRelay() {
    const std::uint64_t generation = ++relayGeneration_;
    relay_ = std::make_unique<Relay>();
    relay_->pipe = std::make_unique<WebSocketPipe>(
        VantorRelayURL::listen(RemoteIdentity::macID(), RemoteIdentity::relayToken()), options_.caFile);
    relay_->pipe->limitMessages(largestRelayMessage);
    std::weak_ptr<NotchGateway> weak = weak_from_this();
    relay_->pipe->start(
        queue_, [] {},
        [weak, generation](std::string text) {
            if (std::shared_ptr<NotchGateway> self = weak.lock()) self->relayMessage(generation, text);
        },
        [weak, generation](std::optional<std::string> reason) {
            if (reason) linkLog("notch relay session ended: " + *reason);
            if (std::shared_ptr<NotchGateway> self = weak.lock()) self->relayClosed(generation);
        });
    // The first ping goes out at once, because its pong is what shows that the relay answers;
    // relayConnected_ stays false until then or until a message arrives.
    pingRelay(generation);
}

void NotchGateway::pingRelay(std::uint64_t generation) {
    if (!relay_ || generation != relayGeneration_) return;
    std::weak_ptr<NotchGateway> weak = weak_from_this();
    relay_->pipe->ping(
        [weak, generation](bool ok) {
            if (std::shared_ptr<NotchGateway> self = weak.lock()) self->relayPong(generation, ok);
        },
        options_.pongDeadline);
}

void NotchGateway::relayPong(std::uint64_t generation, bool ok) {
    if (!relay_ || generation != relayGeneration_) return;
    if (!ok) {
        // Nothing else is changed here: the pipe's close report reaches relayClosed(), which does
        // the clearing and sets the retry in one place.
        relay_->pipe->close(WebSocketPipe::closeGoingAway);  // the close that follows backs off
        return;
    }
    relayConnected_ = true;
    // An answer proves the relay works, so the next failure waits the shortest time again. The new
    // connected state is published by the next tick.
    relayRetry_ = firstRetry;
    schedule(pingPeriod, [generation](NotchGateway& self) { self.pingRelay(generation); });
}

// Any text from the relay counts as a sign of life, even when it is then ignored as not being a
// JSON object. One message may carry both a stream and an inbox; the inbox is taken even while the
// gateway is standing down.
void NotchGateway::relayMessage(std::uint64_t generation, const std::string& text) {
    if (!relay_ || generation != relayGeneration_) return;
    relayConnected_ = true;
    relayRetry_ = firstRetry;
    std::optional<Json::Value> value;
    try {
        value = Json::Value::parse(text, Json::Form::wire);
    } catch (const Json::JsonError&) {
        return;  // not JSON: ignored
    }
    if (!value->isObject()) return;
    std::optional<std::string> stream = textMember(*value, "stream");
    if (stream && shouldRun()) {
        const std::string& name = *stream;
        if (validStreamName(name)) {
            // A stream is a second WebSocket for one phone. Passed to accept(), it goes through
            // the same limits, handshake and deadline as a TCP connection.
            accept(std::make_unique<WebSocketPipe>(
                VantorRelayURL::stream(RemoteIdentity::macID(), name, RemoteIdentity::relayToken()), options_.caFile));
        } else {
            linkLog("notch relay: a stream name of " + std::to_string(name.size()) + " bytes ignored");
        }
    }
    if (std::optional<std::string> inbox = textMember(*value, "inbox")) LiveTokenIntake::take(*inbox);
}

void NotchGateway::relayClosed(std::uint64_t generation) {
    if (!relay_ || generation != relayGeneration_) return;
    // The pipe is dropped off its own report.
    queue_->post([gone = std::shared_ptr<Relay>(std::move(relay_))] {});
    relayConnected_ = false;
    // The wait is used first and doubled afterwards, so failures in a row wait 2, 4, 8, 16, 32 and
    // then 60 seconds, where lastRetry caps it.
    relayRetryAt_ = options_.now() + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(relayRetry_));
    relayRetry_ = std::min(lastRetry, relayRetry_ * 2);
}

// Also clears the retry time and the backoff, so a gateway that is switched on again tries the
// relay at once.
void NotchGateway::stopRelay() {
    if (relay_) {
        ++relayGeneration_;  // its close report is not a failure
        relay_->pipe->close(WebSocketPipe::closeNormal);
        queue_->post([gone = std::shared_ptr<Relay>(std::move(relay_))] {});
    }
    relayConnected_ = false;
    relayRetry_ = firstRetry;
    relayRetryAt_.reset();
}
