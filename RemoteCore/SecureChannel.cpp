#include "RemoteCore/SecureChannel.hpp"

#include "RemoteCore/LinkLog.hpp"

#include <atomic>
#include <vector>

namespace Remote {

namespace {

// The first length field of `stream` past the readers' limit; false when there is none.
bool holdsOversizedBody(const std::string& stream) {
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
        std::size_t length = (std::size_t(static_cast<unsigned char>(stream[at])) << 24) |
                             (std::size_t(static_cast<unsigned char>(stream[at + 1])) << 16) |
                             (std::size_t(static_cast<unsigned char>(stream[at + 2])) << 8) |
                             std::size_t(static_cast<unsigned char>(stream[at + 3]));
        if (length > Term::TermFrame::maxBody) return true;
        at += 4 + length;
    }
    return false;
}

}  // namespace

SecureChannel::SecureChannel(std::unique_ptr<MessagePipe> pipe, NoiseIK::Role role, Crypto::X25519Key staticKey,
                             std::optional<std::string> peerKey, std::shared_ptr<LinkQueue> queue,
                             const LinkFlavor& flavor, std::chrono::milliseconds deadline)
    : pipe_(std::move(pipe)),
      queue_(std::move(queue)),
      noise_(role, std::move(staticKey), role == NoiseIK::Role::initiator ? peerKey : std::nullopt, flavor.prologue),
      deadline_(deadline),
      peerKey_(role == NoiseIK::Role::initiator ? peerKey : std::nullopt) {}

std::shared_ptr<SecureChannel> SecureChannel::make(std::unique_ptr<MessagePipe> pipe, NoiseIK::Role role,
                                                   Crypto::X25519Key staticKey, std::optional<std::string> peerKey,
                                                   std::shared_ptr<LinkQueue> queue, const LinkFlavor& flavor,
                                                   std::chrono::milliseconds deadline) {
    return std::shared_ptr<SecureChannel>(new SecureChannel(std::move(pipe), role, std::move(staticKey),
                                                            std::move(peerKey), std::move(queue), flavor, deadline));
}

std::shared_ptr<SecureChannel> SecureChannel::tcpChannel(TcpConnection connection, NoiseIK::Role role,
                                                         Crypto::X25519Key staticKey,
                                                         std::optional<std::string> peerKey,
                                                         std::shared_ptr<LinkQueue> queue, const LinkFlavor& flavor) {
    return make(std::make_unique<TCPPipe>(std::move(connection)), role, std::move(staticKey), std::move(peerKey),
                std::move(queue), flavor);
}

SecureChannel::~SecureChannel() {
    if (pipe_) pipe_->close();
}

void SecureChannel::start(std::string hello) { startPipe(std::move(hello)); }
void SecureChannel::start() { startPipe(std::nullopt); }

void SecureChannel::startPipe(std::optional<std::string> hello) {
    if (started_) return;
    started_ = true;
    std::weak_ptr<SecureChannel> weak = weak_from_this();
    pipe_->limitMessages(MessagePipe::largestUnauthenticated);
    bool initiator = noise_.role == NoiseIK::Role::initiator;
    pipe_->start(
        queue_,
        [weak, initiator, hello = std::move(hello)] {
            std::shared_ptr<SecureChannel> self = weak.lock();
            if (!self || !initiator || self->closed_) return;
            try {
                std::string message = self->noise_.writeMessage1(hello.value_or(std::string()));
                self->pipe_->send(std::move(message));
            } catch (const std::exception& e) {
                self->end("handshake: " + std::string(e.what()));
            }
        },
        [weak](std::string message) {
            if (std::shared_ptr<SecureChannel> self = weak.lock()) self->receive(std::move(message));
        },
        [weak](std::optional<std::string> reason) {
            if (std::shared_ptr<SecureChannel> self = weak.lock()) self->pipeDidClose(std::move(reason));
        });
    queue_->after(deadline_, [weak] {
        std::shared_ptr<SecureChannel> self = weak.lock();
        if (self && !self->transport_ && !self->closed_) self->end("handshake: timed out");
    });
}

void SecureChannel::report(Event event) {
    if (onEvent) onEvent(std::move(event));
}

void SecureChannel::end(std::optional<std::string> reason) {
    if (closed_) return;
    closed_ = true;
    pipe_->close();
    report(Event{Event::Kind::closed, {}, {}, std::move(reason)});
}

void SecureChannel::becameReady(std::string peerHello, NoiseIK::Transport transport) {
    sending_ = transport.send;
    receiving_ = transport.receive;
    transport_ = std::move(transport);
    sealer_ = LinkQueue::make("link-seal");
    opener_ = LinkQueue::make("link-open");
    pipe_->limitMessages(MessagePipe::largestMessage);
    report(Event{Event::Kind::ready, std::move(peerHello), {}, {}});
}

void SecureChannel::receive(std::string message) {
    if (closed_) return;
    if (!transport_ && noise_.role == NoiseIK::Role::responder) {
        std::string hello;
        try {
            hello = noise_.readMessage1(message);
        } catch (const std::exception& e) {
            end(std::string(e.what()));
            return;
        }
        if (!noise_.rs) {
            end("not paired");
            return;
        }
        {
            std::lock_guard lock(peerMutex_);
            peerKey_ = noise_.rs;
        }
        std::optional<std::string> reply = authorize ? authorize(*noise_.rs, hello) : std::nullopt;
        if (closed_) return;
        if (!reply) {
            end("not paired");
            return;
        }
        try {
            auto [two, transport] = noise_.writeMessage2(*reply);
            pipe_->send(std::move(two));
            becameReady(std::move(hello), std::move(transport));
        } catch (const std::exception& e) {
            end(std::string(e.what()));
        }
        return;
    }
    if (!transport_) {
        try {
            auto [reply, transport] = noise_.readMessage2(message);
            becameReady(std::move(reply), std::move(transport));
        } catch (const std::exception& e) {
            end(std::string(e.what()));
        }
        return;
    }
    const std::size_t size = message.size();
    {
        std::unique_lock lock(openMutex_);
        openDrained_.wait(lock, [&] { return openBacklog_ == 0 || openBacklog_ + size <= openBacklogLimit; });
        openBacklog_ += size;
    }
    opener_->post([self = shared_from_this(), message = std::move(message)]() mutable { self->open(std::move(message)); });
}

void SecureChannel::open(std::string message) {
    const std::size_t size = message.size();
    if (!openFailed_) {
        std::optional<std::string> failure;
        std::vector<Term::TermFrame> frames;
        try {
            receiving_->decryptInPlace({}, message);
            frames = reader_.feed(message);
            if (reader_.failed) failure = "bad frame";
        } catch (const std::exception& e) {
            failure = std::string(e.what());
        }
        if (!failure && !frames.empty())
            queue_->post([self = shared_from_this(), frames = std::move(frames)]() mutable { self->deliver(std::move(frames)); });
        if (failure) {
            openFailed_ = true;
            queue_->post([self = shared_from_this(), reason = std::move(*failure)] { self->end(reason); });
        }
    }
    {
        std::lock_guard lock(openMutex_);
        openBacklog_ -= size;
    }
    openDrained_.notify_all();
}

void SecureChannel::deliver(std::vector<Term::TermFrame> frames) {
    for (Term::TermFrame& frame : frames) {
        if (closed_) return;
        report(Event{Event::Kind::frame, {}, std::move(frame), {}});
    }
}

void SecureChannel::pipeDidClose(std::optional<std::string> reason) {
    if (closed_) return;
    if (!opener_) {
        end(std::move(reason));
        return;
    }
    // After the frames of every message read before the end.
    opener_->post([self = shared_from_this(), reason = std::move(reason)]() mutable {
        self->queue_->post([self, reason = std::move(reason)]() mutable { self->end(std::move(reason)); });
    });
}

void SecureChannel::send(Term::TermFrame frame, std::function<void()> completion) {
    std::weak_ptr<SecureChannel> weak = weak_from_this();
    queue_->post([weak, frame = std::move(frame), completion = std::move(completion)]() mutable {
        std::shared_ptr<SecureChannel> self = weak.lock();
        if (!self) {
            if (completion) completion();
            return;
        }
        self->sendOnQueue(std::move(frame), std::move(completion));
    });
}

void SecureChannel::sendOnQueue(Term::TermFrame frame, std::function<void()> completion) {
    if (!transport_ || closed_) {
        if (completion) completion();
        return;
    }
    // Frames reach the sealer in the order they were sent, and it hands their pieces back
    // in that order.
    sealer_->post([self = shared_from_this(), frame = std::move(frame), completion = std::move(completion)]() mutable {
        self->seal(frame, std::move(completion));
    });
}

void SecureChannel::seal(const Term::TermFrame& frame, std::function<void()> completion) {
    if (sealFailed_) {
        if (completion) completion();
        return;
    }
    // The frame's encoding, as a head and a tail: input and output that fit one frame
    // body are not copied whole, their pieces are cut from the bytes themselves.
    std::string head;
    std::string_view tail;
    const std::size_t body = 2 + frame.session.size() + frame.bytes.size();
    if (frame.kind != Term::TermFrame::Kind::control && frame.session.size() <= 255 && body <= Term::TermFrame::maxBody) {
        head = Term::TermFrame::encodedBytes(frame.kind, frame.session, {});
        for (int i = 0; i < 4; ++i) head[i] = static_cast<char>((body >> (24 - 8 * i)) & 0xff);
        tail = frame.bytes;
    } else {
        head = frame.encoded();
        if (holdsOversizedBody(head)) {
            linkLog("a frame of " + std::to_string(head.size()) + " bytes is beyond what a peer reads; not sent");
            if (completion) completion();
            return;
        }
    }
    const std::size_t total = head.size() + tail.size();
    const std::size_t pieces = (total + pieceSize - 1) / pieceSize;
    // Pieces are done with on the queue or, when sealing fails, here.
    auto outstanding = std::make_shared<std::atomic<std::size_t>>(pieces);
    auto shared = std::make_shared<std::function<void()>>(std::move(completion));
    auto pieceDone = [outstanding, shared] {
        if (outstanding->fetch_sub(1) == 1 && *shared) (*shared)();
    };
    // Sealed pieces go to the queue a batch at a time, so writing starts before a large
    // frame is sealed whole.
    constexpr std::size_t batchSize = 16;
    std::vector<std::string> batch;
    auto handOver = [&] {
        queue_->post([self = shared_from_this(), sealed = std::move(batch), pieceDone]() mutable {
            for (std::string& piece : sealed) {
                if (self->closed_) pieceDone();
                else self->pipe_->send(std::move(piece), pieceDone);
            }
        });
        batch = {};
    };
    std::string joined;
    for (std::size_t k = 0; k < pieces; ++k) {
        const std::size_t start = k * pieceSize, stop = std::min(total, start + pieceSize);
        std::string_view piece;
        if (stop <= head.size()) {
            piece = std::string_view(head).substr(start, stop - start);
        } else if (start >= head.size()) {
            piece = tail.substr(start - head.size(), stop - start);
        } else {
            joined = head.substr(start);
            joined.append(tail.substr(0, stop - head.size()));
            piece = joined;
        }
        try {
            batch.push_back(sending_->encrypt({}, piece));
        } catch (const std::exception& e) {
            sealFailed_ = true;
            if (!batch.empty()) handOver();
            queue_->post([self = shared_from_this(), reason = "encrypt: " + std::string(e.what())] { self->end(reason); });
            for (std::size_t left = pieces - k; left > 0; --left) pieceDone();
            return;
        }
        if (batch.size() == batchSize) handOver();
    }
    if (!batch.empty()) handOver();
}

void SecureChannel::close() {
    std::shared_ptr<SecureChannel> self = shared_from_this();
    queue_->post([self] { self->end(std::nullopt); });
}

std::optional<std::string> SecureChannel::peerStaticKey() const {
    std::lock_guard lock(peerMutex_);
    return peerKey_;
}

}  // namespace Remote
