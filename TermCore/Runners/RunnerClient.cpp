#include "TermCore/Runners/RunnerClient.hpp"

#include "Platform/BootSignal.hpp"
#include "Platform/SystemSleep.hpp"
#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/RemoteHello.hpp"
#include "RemoteCore/TCPPipe.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RemotePayload.hpp"
#include "TermCore/Runners/RunnerClientCore.hpp"

#include <charconv>

namespace {

// A value one thread leaves for another under a lock of its own.
template <class T> class Box {
public:
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    bool setIfEmpty(T value) {
        std::lock_guard lock(mutex_);
        if (value_) return false;
        value_ = std::move(value);
        return true;
    }
    std::optional<T> get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<T> value_;
};

}  // namespace

std::optional<RunnerEndpoint> RunnerEndpoint::parse(const std::string& text) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return std::nullopt;
    }
    std::string_view digits = std::string_view(text).substr(colon + 1);
    unsigned port = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc() || end != digits.data() + digits.size() || port == 0 || port > 65535) return std::nullopt;
    return RunnerEndpoint{host, static_cast<std::uint16_t>(port)};
}

std::shared_ptr<RunnerClient::Core> RunnerClient::makeCore(RunnerTarget target, Crypto::X25519Key staticKey,
                                                          std::optional<RunnerEndpoint> endpoint, std::string name,
                                                          std::shared_ptr<Discovery::Registry> discovery) {
    if (!endpoint && target.address) endpoint = RunnerEndpoint::parse(*target.address);
    return std::make_shared<Core>(std::move(target), std::move(staticKey), std::move(endpoint), std::move(name),
                                  std::move(discovery));
}

RunnerClient::RunnerClient(RunnerTarget target, Crypto::X25519Key staticKey, std::optional<RunnerEndpoint> endpoint,
                           std::string name, std::shared_ptr<Discovery::Registry> discovery)
    : core_(makeCore(std::move(target), std::move(staticKey), std::move(endpoint), std::move(name),
                     std::move(discovery))),
      timing(core_->timing), maxArtifactBytes(core_->maxArtifactBytes), beforeReattach(core_->beforeReattach),
      announcesPaces(core_->announcesPaces), beforeSent(core_->beforeSent) {}

std::shared_ptr<Remote::SecureChannel> RunnerClient::connect() { return core_->connect(); }

RunnerClient::~RunnerClient() { close(); }

const RunnerTarget& RunnerClient::target() const { return core_->target; }

std::optional<std::string> RunnerClient::lastError() const {
    return core_->onQueue([core = core_] { return core->lastError; });
}

void RunnerClient::close() {
    core_->onQueue([core = core_] {
        if (core->channel) core->channel->close();
        core->channel.reset();
    });
}

void RunnerClient::Core::send(const Term::TermMessage& message) {
    if (channel) channel->send(Term::TermFrame::control(message));
}

void RunnerClient::Core::channelEvent(Remote::SecureChannel::Event event,
                                      const std::shared_ptr<Remote::SecureChannel>& from) {
    using Kind = Remote::SecureChannel::Event::Kind;
    switch (event.kind) {
    case Kind::ready:
        if (pending == from) {
            pending.reset();
            channel = from;
            lastError.reset();
            if (auto done = std::exchange(pendingDone, nullptr)) done(true);
        }
        return;
    case Kind::frame: {
        if (channel != from) return;
        const Term::TermFrame& frame = event.frame;
        if (frame.kind == Term::TermFrame::Kind::output) {
            if (job) jobBytes(frame.session, frame.bytes, job);
            return;
        }
        if (frame.kind != Term::TermFrame::Kind::control) return;
        const Term::TermMessage& m = frame.message;
        if (m.op == RemoteOp::runnerOffer || (m.op == RemoteOp::error && m.session == RemoteOp::runnerOffer)) {
            if (offerWaiter) offerWaiter(m);
            return;
        }
        if (job) {
            jobMessage(m, job);
        } else if (m.op == RemoteOp::error) {
            lastError = m.error.value_or("");
        }
        return;
    }
    case Kind::closed:
        if (pending == from) {
            pending.reset();
            lastError = event.reason.value_or("closed");
            if (auto done = std::exchange(pendingDone, nullptr)) done(false);
        }
        if (channel == from) {
            channel.reset();
            if (offerWaiter) {
                Term::TermMessage closed = RemotePayload::bare(RemoteOp::error);
                closed.error = event.reason.value_or("the link closed");
                offerWaiter(closed);
            }
            if (job) linkLost(job);
        }
        return;
    }
}

std::optional<RunnerEndpoint> RunnerClient::Core::find() {
    auto core_ = shared_from_this();
    if (!core_->discovery) core_->discovery = Discovery::avahi(SystemSleep::systemBusAddress());
    auto box = std::make_shared<Box<RunnerEndpoint>>();
    auto found = std::make_shared<BootSignal>();
    std::string macID = core_->target.macID;
    std::unique_ptr<Discovery::Handle> browse =
        core_->discovery->browse(Remote::RemoteService::bonjourType, [box, found, macID](std::vector<Discovery::Service> services) {
            for (const Discovery::Service& service : services) {
                auto id = service.txt.find("id");
                if (id == service.txt.end() || id->second != macID) continue;
                if (box->setIfEmpty(RunnerEndpoint{service.host, service.port})) found->raise();
                return;
            }
        });
    found->wait(core_->timing.find);
    browse.reset();
    return box->get();
}

std::shared_ptr<Remote::SecureChannel> RunnerClient::Core::connect() {
    auto core_ = shared_from_this();
    const Timing& timing = core_->timing;
    std::lock_guard attempt(core_->connectLock);
    if (auto open = core_->onQueue([core = core_] { return core->channel; })) return open;
    auto fail = [core_](std::string why) -> std::shared_ptr<Remote::SecureChannel> {
        core_->onQueue([core = core_, why = std::move(why)] { core->lastError = why; });
        return nullptr;
    };
    if (core_->target.key.raw.size() != 32) return fail("bad key");
    std::optional<RunnerEndpoint> at = core_->endpoint ? core_->endpoint : core_->find();
    if (!at) return fail(core_->target.name + " is not on this network");

    auto channel = Remote::SecureChannel::tcpChannel(Remote::TcpConnection::to(at->host, at->port),
                                                     Remote::NoiseIK::Role::initiator, core_->staticKey, core_->target.key.raw,
                                                     core_->queue, Remote::LinkFlavor::main);
    auto shook = std::make_shared<Box<bool>>();
    auto done = std::make_shared<BootSignal>();
    std::weak_ptr<Core> weakCore = core_;
    std::weak_ptr<Remote::SecureChannel> weakChannel = channel;
    channel->onEvent = [weakCore, weakChannel](Remote::SecureChannel::Event event) {
        auto core = weakCore.lock();
        auto from = weakChannel.lock();
        if (core && from) core->channelEvent(std::move(event), from);
    };
    core_->onQueue([core = core_, channel, shook, done] {
        core->pending = channel;
        core->pendingDone = [shook, done](bool ok) {
            shook->set(ok);
            done->raise();
        };
    });
    channel->start(Remote::RemoteHello::make(core_->name).encoded().value_or("{}"));
    if (!done->wait(timing.connect)) {
        core_->onQueue([core = core_, channel] {
            if (core->pending == channel) {
                core->pending.reset();
                core->pendingDone = nullptr;
            }
            core->lastError = "no handshake";
        });
        channel->close();
        return nullptr;
    }
    if (shook->get().value_or(false)) return channel;
    core_->onQueue([core = core_] {
        if (!core->lastError) core->lastError = "refused the link";
    });
    return nullptr;
}

std::optional<RunnerOfferReply> RunnerClient::offer(double timeout) {
    std::shared_ptr<Remote::SecureChannel> channel = connect();
    if (!channel) return std::nullopt;
    auto reply = std::make_shared<Box<RunnerOfferReply>>();
    auto answered = std::make_shared<BootSignal>();
    std::weak_ptr<Core> weakCore = core_;
    core_->onQueue([core = core_, reply, answered, weakCore] {
        core->offerWaiter = [reply, answered, weakCore](const Term::TermMessage& m) {
            if (m.op == RemoteOp::runnerOffer) {
                if (auto decoded = RemotePayload::payload<RunnerOfferReply>(m)) reply->set(std::move(*decoded));
            } else if (auto core = weakCore.lock()) {
                core->lastError = m.error.value_or("");
            }
            answered->raise();
        };
        core->send(RemotePayload::bare(RemoteOp::runnerOffer));
    });
    (void)channel;
    if (!answered->wait(timeout)) core_->onQueue([core = core_] { core->lastError = "no answer"; });
    core_->onQueue([core = core_] { core->offerWaiter = nullptr; });
    return reply->get();
}
