#include "TermCore/Gateway/RemoteGateway.hpp"

#include "LinkCore/RemoteIdentity.hpp"
#include "Platform/NetLinks.hpp"
#include "Platform/SystemSleep.hpp"
#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/LinkLog.hpp"
#include "RemoteCore/LinkQueue.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "RemoteCore/TCPPipe.hpp"
#include "TermCore/Gateway/AnswerWorkers.hpp"
#include "TermCore/Gateway/LinkAdmission.hpp"
#include "TermCore/Gateway/RemoteGatewayLink.hpp"
#include "TermCore/Host/EventLoop.hpp"
#include "SessionCore/Quillo/QuilloSource.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <variant>

using namespace Remote;

namespace Term {

namespace {

// The numeric address of a connected socket's peer; an IPv4 peer on a dual-stack socket reads
// as its IPv4 address. Empty when it cannot be read.
std::string peerAddress(int fd) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        if (!::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text)) return {};
    } else if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            if (!::inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text)) return {};
        } else if (!::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text)) {
            return {};
        }
    }
    return text;
}

// Reading answers for requests whose answer may take its time, for every link together.
constexpr std::size_t answerThreads = 8;
// TCP connections on their way to the queue at once.
constexpr std::size_t handedAtOnce = 32;

}  // namespace

std::shared_ptr<RemoteGateway> RemoteGateway::make(std::string socketPath) {
    return make(std::move(socketPath), Options{});
}

std::shared_ptr<RemoteGateway> RemoteGateway::make(std::string socketPath, Options options) {
    return std::shared_ptr<RemoteGateway>(new RemoteGateway(std::move(socketPath), std::move(options)));
}

RemoteGateway::RemoteGateway(std::string socketPath, Options options)
    : socketPath_(std::move(socketPath)),
      options_(std::move(options)),
      queue_(LinkQueue::make("remote.gateway")),
      hostLoop_(std::make_unique<EventLoop>("remote.host")),
      workers_(std::make_unique<AnswerWorkers>(answerThreads)),
      connectorWorkers_(std::make_unique<AnswerWorkers>(connectorThreads)) {
    if (!options_.discovery) options_.discovery = Discovery::avahi(SystemSleep::systemBusAddress());
    if (!options_.now) options_.now = [] { return Clock::now(); };
    if (!options_.transport) options_.transport = PushNotifier::httpTransport();
    if (!options_.watchdog) options_.watchdog = std::make_shared<Watchdog>();
    primaryInterface = [] { return NetLinks::defaultRouteLink(); };
    quilloTerminals = [](double timeout) { return QuilloSource::readOnce(QuilloSource::defaultSocketPath(), timeout); };
    multiplexer.clientPath = [] { return QuilloSource::clientPath(); };
    multiplexer.attachCommand = [](const std::string& address, bool observe, const std::optional<std::string>& client) {
        return QuilloSource::attachCommand(address, observe, client);
    };
    multiplexer.run = [](const std::optional<std::string>& agent) {
        Multiplexer::Started started;
        std::variant<std::string, QuilloSource::Failure> ran = QuilloSource::run(agent, std::nullopt);
        if (const auto* address = std::get_if<std::string>(&ran)) started.address = *address;
        else if (const auto& failure = std::get<QuilloSource::Failure>(ran); failure.kind == QuilloSource::Failure::Kind::quillo)
            started.failure = failure.text;
        return started;
    };
}

RemoteGateway::~RemoteGateway() {
    // Answers being computed finish first; theirs hop to a queue that then drops them.
    workers_.reset();
    connectorWorkers_.reset();
    listener_.reset();
    if (relay_) relay_->pipe->close(WebSocketPipe::closeNormal);
    for (auto& [id, link] : links_)
        if (link->local) link->local->close();
}

void RemoteGateway::schedule(std::chrono::milliseconds delay, std::function<void(RemoteGateway&)> work) {
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    std::weak_ptr<LinkQueue> queue = queue_;
    auto hop = [weak, queue, work = std::move(work)] {
        std::shared_ptr<LinkQueue> q = queue.lock();
        if (!q) return;
        q->post([weak, work] {
            if (std::shared_ptr<RemoteGateway> self = weak.lock()) work(*self);
        });
    };
    if (options_.after) options_.after(delay, std::move(hop));
    else queue_->after(delay, std::move(hop));
}

template <class T> T RemoteGateway::read(const std::function<T()>& get) const {
    std::mutex m;
    std::condition_variable done;
    std::optional<T> value;
    queue_->post([&] {
        T v = get();
        std::lock_guard lock(m);
        value.emplace(std::move(v));
        done.notify_all();
    });
    std::unique_lock lock(m);
    done.wait(lock, [&] { return value.has_value(); });
    return std::move(*value);
}

void RemoteGateway::start() {
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    queue_->post([weak] {
        std::shared_ptr<RemoteGateway> self = weak.lock();
        if (!self) return;
        self->stepping_ = true;
        const std::uint64_t generation = ++self->stepGeneration_;
        self->tick();
        self->scheduleStep(generation);
    });
}

void RemoteGateway::scheduleStep(std::uint64_t generation) {
    schedule(stepPeriod, [generation](RemoteGateway& self) {
        if (!self.stepping_ || self.stepGeneration_ != generation) return;
        self.tick();
        self.scheduleStep(generation);
    });
}

void RemoteGateway::refresh() {
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    queue_->post([weak] {
        if (std::shared_ptr<RemoteGateway> self = weak.lock(); self && self->stepping_) self->tick();
    });
}

void RemoteGateway::stop() {
    read<bool>([this] {
        stepping_ = false;
        ++stepGeneration_;
        stopListener();
        stopRelay();
        closeAll();
        return true;
    });
}

RemoteGateway::State RemoteGateway::state() const {
    return read<State>([this] {
        State now = said_;
        // The connections the listener holds that have said nothing are silent peers too.
        if (listener_) {
            const auto held = static_cast<std::int64_t>(listener_->listener->held());
            now.silent += held;
            now.pending += held;
        }
        return now;
    });
}

bool RemoteGateway::isServing() const {
    return read<bool>([this] { return listener_ != nullptr || !links_.empty(); });
}

std::optional<Date> RemoteGateway::nextRelayAttempt() const {
    return read<std::optional<Date>>([this] { return relay_ ? std::nullopt : relayRetryAt_; });
}

void RemoteGateway::tick() {
    const bool enabled = RemoteIdentity::isEnabled();
    if (enabled && !listener_) startListener();
    if (!enabled) {
        stopListener();
        closeAll();  // relayed links too, also when no listener ran
    }
    relayStep(enabled);
    watchStep();
    // Devices no longer paired lose their links; peers still in their handshake stay.
    std::set<std::string> paired;
    for (const RemoteIdentity::Device& device : RemoteIdentity::devices()) paired.insert(device.key.raw);
    for (auto& [id, link] : links_)
        if (!link->key.empty() && !paired.count(link->key)) link->channel->close();
    screenSweep(enabled);
    connectorStep();
    told();
}

void RemoteGateway::told() {
    State now;
    now.listening = listener_ != nullptr;
    now.port = port_;
    for (auto& [id, link] : links_) {
        ++(link->proven ? now.links : now.pending);
        if (!link->proven && !link->spoke) ++now.silent;
    }
    now.relayOpen = relay_ != nullptr;
    now.relay = relayConnected_;
    if (now != said_) {
        said_ = now;
        if (onState) onState(now);
    }
}

std::size_t RemoteGateway::silentRoom() const {
    return options_.silentPeers ? options_.silentPeers : LinkAdmission::silentRoom(descriptorLimit());
}

void RemoteGateway::startListener() {
    auto listening = std::make_unique<Listening>();
    // Connections that have not sent their first message wait at the listener itself, a
    // descriptor each: its pool keeps their room and deadline however far behind the queue
    // is, and only those whose first message came reach the queue, so a device's handshake
    // never waits behind them.
    const SilentPool pool{silentRoom(), options_.silentDeadline, MessagePipe::largestUnauthenticated};
    // The port kept in the remote folder, while that is free: a machine that names this one
    // by address finds it again after remote access went off and on, or the host started
    // anew. When another program holds it, another port serves until the listener is made
    // again; the kept one stays, so a later start takes it back once it is free.
    const std::optional<std::uint16_t> kept =
        options_.listenPort == 0 ? RemoteIdentity::listenPort() : std::optional<std::uint16_t>();
    if (kept) {
        try {
            listening->listener = std::make_unique<TcpListener>(options_.listenHost, *kept, pool);
        } catch (const ListenError& e) {
            linkLog(std::string("remote listener: ") + e.what() + "; taking another port for now, port " +
                    std::to_string(*kept) + " stays the kept one");
        }
    }
    if (!listening->listener) {
        try {
            listening->listener = std::make_unique<TcpListener>(options_.listenHost, options_.listenPort, pool);
        } catch (const ListenError& e) {
            linkLog(std::string("remote listener: ") + e.what());
            return;  // the next step tries again
        }
    }
    const std::uint64_t generation = ++listenerGeneration_;
    const std::uint16_t port = listening->listener->port();
    if (options_.listenPort == 0 && !kept) RemoteIdentity::setListenPort(port);  // the first one is kept
    if (advertise)
        listening->published = options_.discovery->publish(RemoteIdentity::deviceName(), LinkFlavor::main.bonjourType,
                                                           port, {{"id", RemoteIdentity::macID()}});
    TcpListener* listener = listening->listener.get();
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    std::shared_ptr<LinkQueue> queue = queue_;
    // Connections handed to the queue and not yet taken in there: past `handedAtOnce` the
    // next wait at the listener, where their deadline still holds.
    auto handed = std::make_shared<std::atomic<std::size_t>>(0);
    listening->acceptor = std::thread([listener, weak, queue, generation, handed] {
        for (;;) {
            const int fd = listener->accept([&handed] { return handed->load() < handedAtOnce; });
            if (fd < 0) {
                // Closed here, or failed: a failed listener is replaced by the next step.
                queue->post([weak, generation] {
                    if (std::shared_ptr<RemoteGateway> self = weak.lock()) self->listenerFailed(generation);
                });
                return;
            }
            ++*handed;
            queue->post([weak, generation, fd, handed] {
                --*handed;
                if (std::shared_ptr<RemoteGateway> self = weak.lock()) self->connectionArrived(generation, fd);
                else ::close(fd);
            });
        }
    });
    listener_ = std::move(listening);
    port_ = port;
}

void RemoteGateway::stopListener() {
    if (!listener_) return;
    listener_.reset();
    port_.reset();
    closeAll();
}

void RemoteGateway::closeAll() {
    for (auto& [id, link] : links_) link->channel->close();
}

void RemoteGateway::listenerFailed(std::uint64_t listener) {
    if (!listener_ || listener != listenerGeneration_) return;  // one closed here
    linkLog("remote listener failed; making a new one");
    listener_.reset();
    port_.reset();
    told();
}

void RemoteGateway::connectionArrived(std::uint64_t listener, int fd) {
    std::string address = peerAddress(fd);
    auto pipe = std::make_unique<TCPPipe>(TcpConnection::accepted(fd));
    if (!listener_ || listener != listenerGeneration_) return;  // dropping the pipe closes the connection
    addLink(std::move(pipe), false, std::move(address));
}

void RemoteGateway::addLink(std::unique_ptr<MessagePipe> pipe, bool relayed, std::string address) {
    // A newcomer has said nothing yet: it waits among the route's silent peers, never in the
    // place of a handshake that has sent its first message.
    std::size_t proven = 0;
    Link* oldestSilent = nullptr;
    std::size_t silent = 0;
    for (auto& [id, link] : links_) {
        if (link->displaced) continue;
        if (link->proven) {
            ++proven;
        } else if (!link->spoke && link->relayed == relayed) {
            ++silent;
            if (!oldestSilent || link->arrival < oldestSilent->arrival) oldestSilent = link.get();
        }
    }
    switch (LinkAdmission::arrival(proven, silent, silentRoom())) {
    case LinkAdmission::Arrival::refused: return;  // dropping the pipe closes the connection
    case LinkAdmission::Arrival::waitsForOldestSilent:
        oldestSilent->displaced = true;
        oldestSilent->channel->close();
        break;
    case LinkAdmission::Arrival::waits: break;
    }

    auto link = std::make_shared<Link>();
    link->relayed = relayed;
    link->address = std::move(address);
    link->arrival = ++linkArrivals_;
    link->channel = SecureChannel::make(std::move(pipe), NoiseIK::Role::responder, RemoteIdentity::identityKey(),
                                        std::nullopt, queue_, LinkFlavor::main, options_.readyDeadline);
    links_[link.get()] = link;
    std::weak_ptr<RemoteGateway> weak = weak_from_this();
    std::weak_ptr<Link> weakLink = link;
    link->channel->authorize = [weak, weakLink](const std::string& key,
                                                const std::string& hello) -> std::optional<std::string> {
        std::shared_ptr<RemoteGateway> self = weak.lock();
        std::shared_ptr<Link> l = weakLink.lock();
        if (!self || !l) return std::nullopt;
        return self->authorize(key, hello, *l);
    };
    link->channel->onEvent = [weak, weakLink](SecureChannel::Event e) {
        std::shared_ptr<RemoteGateway> self = weak.lock();
        std::shared_ptr<Link> l = weakLink.lock();
        if (!self || !l || !self->links_.count(l.get())) return;
        switch (e.kind) {
        case SecureChannel::Event::Kind::ready: self->linkReady(*l); break;
        case SecureChannel::Event::Kind::frame: self->linkFrame(*l, std::move(e.frame)); break;
        case SecureChannel::Event::Kind::closed: self->linkClosed(*l); break;
        }
    };
    link->channel->start();
    // A peer that has sent nothing by its short deadline ends; one that has not proved
    // itself by the longer one ends too, answered or not.
    queue_->after(options_.silentDeadline, [weak, weakLink] {
        std::shared_ptr<RemoteGateway> self = weak.lock();
        std::shared_ptr<Link> l = weakLink.lock();
        if (self && l && self->links_.count(l.get()) && !l->spoke && !l->proven) l->channel->close();
    });
    queue_->after(options_.readyDeadline, [weak, weakLink] {
        std::shared_ptr<RemoteGateway> self = weak.lock();
        std::shared_ptr<Link> l = weakLink.lock();
        if (self && l && self->links_.count(l.get()) && !l->proven) l->channel->close();
    });
    told();
}

bool RemoteGateway::prove(Link& link) {
    if (link.proven) return true;
    if (link.displaced) return false;  // its close is under way
    std::size_t proven = 0;
    Link* oldestOfKey = nullptr;
    std::size_t ofKey = 0;
    for (auto& [id, other] : links_) {
        if (!other->proven || other->displaced) continue;
        ++proven;
        if (other->key != link.key) continue;
        ++ofKey;
        if (!oldestOfKey || other->provenOrder < oldestOfKey->provenOrder) oldestOfKey = other.get();
    }
    // One device key holds only so many links: its newest takes the place of its oldest.
    if (LinkAdmission::keyFull(ofKey)) {
        oldestOfKey->displaced = true;
        oldestOfKey->channel->close();
        --proven;
    }
    if (!LinkAdmission::takesPlace(proven)) {
        link.channel->close();
        return false;
    }
    link.proven = true;
    link.provenOrder = ++linkProofs_;
    RemoteIdentity::noteSeen(link.key);
    told();
    return true;
}

std::optional<std::string> RemoteGateway::authorize(const std::string& key, const std::string& hello, Link& link) {
    std::optional<RemoteHello> decoded = RemoteHello::decoded(hello);
    if (!decoded || !links_.count(&link) || link.displaced) return std::nullopt;
    // Room among the route's pending handshakes, first: a full route takes the newcomer in
    // place of a handshake from where most of them come, or refuses it before anything of
    // the pairing is spent.
    LinkAdmission::Counts open;
    std::vector<Link*> pending;  // on this route, oldest first
    for (auto& [id, other] : links_) {
        if (other->displaced) continue;
        if (other->proven) ++open.links;
        if (other->proven || !other->spoke || other->relayed != link.relayed) continue;
        pending.push_back(other.get());
        if (!link.relayed && other->address == link.address) ++open.pendingFromAddress;
    }
    open.pendingOnRoute = pending.size();
    Link* victim = nullptr;
    if (!LinkAdmission::admits(open)) {
        if (!LinkAdmission::takesPlace(open.links) || open.pendingFromAddress >= LinkAdmission::pendingPerAddress)
            return std::nullopt;
        std::sort(pending.begin(), pending.end(), [](const Link* a, const Link* b) { return a->arrival < b->arrival; });
        std::vector<std::string> from;
        for (const Link* other : pending) from.push_back(other->address);
        std::optional<std::size_t> at = LinkAdmission::displaced(from, link.address);
        if (!at) return std::nullopt;
        victim = pending[*at];
    }
    if (!RemoteIdentity::authorize(key, *decoded)) return std::nullopt;
    // A paired key's first message whose ephemeral key went by lately is a copy: it ends
    // here, in nobody's place. Only messages that passed the key check are remembered, so
    // strangers cannot wash the genuine ones out.
    std::optional<std::string> ephemeral = link.channel->peerEphemeralKey();
    if (!ephemeral || ephemerals_.seenBefore(*ephemeral, RecentEphemerals::Clock::now())) return std::nullopt;
    if (victim) {
        victim->displaced = true;
        victim->channel->close();
    }
    link.spoke = true;
    link.key = key;
    told();
    return RemoteHello::make(RemoteIdentity::deviceName(), RemoteIdentity::macID()).encoded();
}

}  // namespace Term
