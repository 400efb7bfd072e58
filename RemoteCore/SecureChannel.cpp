/*
 * Runs a Noise handshake over a message pipe and then carries frames through it encrypted.
 * Outgoing frames go from send over the queue to the sealer, which cuts and encrypts them and
 * posts the pieces back for the pipe. Incoming messages get a sequence number and a cipher counter
 * in receive, are decrypted there or by two openers, and are put back in order by commitOpened
 * before deliver reports their frames. becameReady separates the two phases, and end is the one
 * way to the closed event. openMutex_ guards the line of waiting messages, cutMutex_ the
 * reordering and the frame reader.
 */
#include "RemoteCore/SecureChannel.hpp"

#include "RemoteCore/LinkLog.hpp"

#include <atomic>
#include <vector>

namespace Remote {

namespace {

// The first length field of `stream` past the readers' limit; false when there is none.
bool holdsOversizedBody(const std::string& stream) {
    // Hops from one 4-byte big-endian length to the next. A field of 00 00 00 05 at 0 puts the
    // next one at 9.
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

// A key passed in for a responder is dropped: its peerKey_ stays empty until message 1 has been
// read.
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

// Closes the pipe without a closed event.
SecureChannel::~SecureChannel() {
    if (pipe_) pipe_->close();
}

void SecureChannel::start(std::string hello) { startPipe(std::move(hello)); }
void SecureChannel::start() { startPipe(std::nullopt); }

void SecureChannel::startPipe(std::optional<std::string> hello) {
    if (started_) return;
    started_ = true;
    // The channel owns the pipe, so callbacks holding it strongly would keep both alive for good.
    std::weak_ptr<SecureChannel> weak = weak_from_this();
    // Until the handshake is through, the peer may send messages of the smaller limit; becameReady
    // raises it.
    pipe_->limitMessages(MessagePipe::largestUnauthenticated);
    bool initiator = noise_.role == NoiseIK::Role::initiator;
    pipe_->start(
        queue_,
        [weak, initiator, hello = std::move(hello)] {
            std::shared_ptr<SecureChannel> self = weak.lock();
            // A responder writes nothing here: its first message is the answer in receive.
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
    // The timer is not cancelled; once the channel is ready, closed or gone it finds nothing to
    // do.
    queue_->after(deadline_, [weak] {
        std::shared_ptr<SecureChannel> self = weak.lock();
        if (self && !self->transport_ && !self->closed_) self->end("handshake: timed out");
    });
}

void SecureChannel::report(Event event) {
    if (onEvent) onEvent(std::move(event));
}

// closed_ is set before the pipe is closed and the owner told, so a call that comes back in here
// returns and the owner gets one closed event.
void SecureChannel::end(std::optional<std::string> reason) {
    if (closed_) return;
    closed_ = true;
    pipe_->close();
    report(Event{Event::Kind::closed, {}, {}, std::move(reason)});
}

void SecureChannel::becameReady(std::string peerHello, NoiseIK::Transport transport) {
    // The halves are copied before the transport is moved away. Openers get their counters from
    // openCounter_, which starts where the handshake left the receiving half.
    sending_ = transport.send;
    receiving_ = transport.receive;
    openCounter_ = transport.receive.n;
    transport_ = std::move(transport);
    // These must exist before the ready event goes out, since sendOnQueue uses the sealer as soon
    // as transport_ is set.
    sealer_ = LinkQueue::make("link-seal");
    opener_ = LinkQueue::make("link-open");
    pipe_->limitMessages(MessagePipe::largestMessage);
    report(Event{Event::Kind::ready, std::move(peerHello), {}, {}});
}

// Runs on the queue in one of three phases: a responder reading message 1, an initiator reading
// message 2, or either side taking encrypted messages once transport_ is set.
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
            // peerStaticKey reads the key under this lock, so it may be asked for from another
            // thread.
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
            // Message 2 goes to the pipe before the channel becomes ready, so no encrypted piece
            // can go ahead of it.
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
    // A small message while nothing waits for the openers is opened here at once: no hop
    // to add to what a short exchange waits for.
    if (size <= openHereLimit) {
        std::unique_lock cut(cutMutex_);
        // The first test says that all messages numbered so far have been cut, the second that the
        // frames posted from them have been delivered. Without the second, frames opened here
        // would overtake those still waiting on the queue.
        if (nextCut_ == openSequence_ && handedBack_ == 0) {
            // Both numbers rise together, so the next small message finds them equal again.
            ++openSequence_;
            ++nextCut_;
            const std::uint64_t counter = openCounter_++;
            if (openFailed_) return;
            std::optional<std::string> reason;
            std::vector<Term::TermFrame> frames;
            try {
                receiving_->decryptInPlaceAt(counter, {}, message);
                frames = reader_.feed(message);
                if (reader_.failed) reason = "bad frame";
            } catch (const std::exception& e) {
                reason = std::string(e.what());
            }
            if (reason) openFailed_ = true;
            // Released before end or deliver runs the owner's callback.
            cut.unlock();
            if (reason) end(std::move(reason));
            else deliver(std::move(frames));
            return;
        }
    }
    const std::uint64_t sequence = openSequence_++;
    const std::uint64_t counter = openCounter_++;
    // The openers take the messages in turn from one line, whichever is free first: one
    // that waits for a processor holds up the one message it took, not every other one.
    bool wakeFirst = false, wakeSecond = false;
    {
        std::unique_lock lock(openMutex_);
        // Blocks the queue, and with it the handling of further messages, until the openers catch
        // up. With 4,150,000 bytes waiting, 60,000 more would pass 4,194,304, so the message
        // waits. An empty backlog lets any size through, or a message above the limit would wait
        // forever.
        openDrained_.wait(lock, [&] { return openBacklog_ == 0 || openBacklog_ + size <= openBacklogLimit; });
        openBacklog_ += size;
        toOpen_.push_back(ToOpen{sequence, counter, std::move(message)});
        // The second opener is woken when the first is at work and more than one message waits.
        // Each mark is set under the lock, so an opener already running is not posted again.
        if (!firstOpening_) {
            firstOpening_ = wakeFirst = true;
        } else if (!secondOpening_ && toOpen_.size() > 1) {
            secondOpening_ = wakeSecond = true;
        }
    }
    // The reference to the mark stays valid because the task holds the channel.
    if (wakeFirst) opener_->post([self = shared_from_this()] { self->openWaiting(self->firstOpening_); });
    if (wakeSecond) {
        if (!secondOpener_) secondOpener_ = LinkQueue::make("link-open");
        secondOpener_->post([self = shared_from_this()] { self->openWaiting(self->secondOpening_); });
    }
}

// Opens the messages waiting, one at a time, until none is left; `opening` is this
// opener's mark of being at work, cleared as it finds the line empty.
void SecureChannel::openWaiting(bool& opening) {
    for (;;) {
        ToOpen next;
        {
            std::lock_guard lock(openMutex_);
            if (toOpen_.empty()) {
                // Cleared under the lock that saw the line empty. Otherwise receive could add a
                // message, take this opener for busy and wake nobody.
                opening = false;
                return;
            }
            next = std::move(toOpen_.front());
            toOpen_.pop_front();
        }
        open(next.sequence, next.counter, std::move(next.message));
    }
}

// Can run on both openers at once: the counter comes with the message, so the order of decrypting
// does not matter.
void SecureChannel::open(std::uint64_t sequence, std::uint64_t counter, std::string message) {
    const std::size_t size = message.size();
    std::string failure;
    try {
        receiving_->decryptInPlaceAt(counter, {}, message);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    std::optional<std::string> plain;
    if (failure.empty()) plain = std::move(message);
    commitOpened(sequence, std::move(plain), std::move(failure));
    {
        std::lock_guard lock(openMutex_);
        // Lowered after the commit, so the backlog also covers messages being decrypted or cut.
        openBacklog_ -= size;
    }
    openDrained_.notify_all();
}

// Cuts the opened messages that are next in order into frames and hands them to the
// queue, then the end when the pipe ended after the last of them.
void SecureChannel::commitOpened(std::uint64_t sequence, std::optional<std::string> plain, std::string failure) {
    std::lock_guard lock(cutMutex_);
    // A message may finish before an earlier one. If 7 arrives while nextCut_ is 6 it stays in the
    // map, and the call that brings 6 cuts both. The reader needs this order because a frame can
    // run across messages.
    opened_.emplace(sequence, Opened{std::move(plain), std::move(failure)});
    for (auto next = opened_.find(nextCut_); next != opened_.end(); next = opened_.find(nextCut_)) {
        Opened done = std::move(next->second);
        opened_.erase(next);
        ++nextCut_;
        // After a failure later messages are dropped but still counted, so nextCut_ can reach
        // closeAfter_.
        if (openFailed_) continue;
        std::optional<std::string> reason;
        std::vector<Term::TermFrame> frames;
        if (!done.plain) {
            reason = done.failure;
        } else {
            frames = reader_.feed(*done.plain);
            if (reader_.failed) reason = "bad frame";
        }
        if (reason) {
            openFailed_ = true;
            // Posted behind the frames of earlier messages, so the owner gets those before the
            // end.
            queue_->post([self = shared_from_this(), reason = std::move(*reason)] { self->end(reason); });
        } else if (!frames.empty()) {
            // Rises by one for a post, however many frames it carries, and falls after deliver has
            // returned.
            ++handedBack_;
            queue_->post([self = shared_from_this(), frames = std::move(frames)]() mutable {
                self->deliver(std::move(frames));
                std::lock_guard lock(self->cutMutex_);
                --self->handedBack_;
            });
        }
    }
    // The last message the pipe brought has now been cut, so the end that pipeDidClose put off can
    // follow its frames.
    if (closeAfter_ && nextCut_ == *closeAfter_) {
        closeAfter_.reset();
        queue_->post([self = shared_from_this(), reason = std::move(closeReason_)]() mutable { self->end(std::move(reason)); });
    }
}

void SecureChannel::deliver(std::vector<Term::TermFrame> frames) {
    // Called on the queue, from receive or from a task of commitOpened; frames left over once the
    // channel is closed are dropped.
    for (Term::TermFrame& frame : frames) {
        if (closed_) return;
        report(Event{Event::Kind::frame, {}, std::move(frame), {}});
    }
}

void SecureChannel::pipeDidClose(std::optional<std::string> reason) {
    if (closed_) return;
    // Without an opener the channel was not ready yet, so no message can be waiting.
    if (!opener_) {
        end(std::move(reason));
        return;
    }
    // After the frames of every message read before the end.
    std::lock_guard lock(cutMutex_);
    // Even with everything cut the end is posted and not run here, since frames may still be
    // waiting on the queue.
    if (nextCut_ == openSequence_) {
        queue_->post([self = shared_from_this(), reason = std::move(reason)]() mutable { self->end(std::move(reason)); });
        return;
    }
    // With openSequence_ at 12 and nextCut_ at 9, messages 9, 10 and 11 are still to be cut;
    // commitOpened posts the end when nextCut_ reaches 12.
    closeAfter_ = openSequence_;
    closeReason_ = std::move(reason);
}

void SecureChannel::send(Term::TermFrame frame, std::function<void()> completion) {
    // A queued frame does not keep the channel alive, but its completion runs even when the
    // channel is gone.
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
    // Also guards the sealer, which does not exist before the channel is ready.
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
    // Once a piece has failed to encrypt, later frames are dropped with their completions run.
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
        // The head was encoded without the bytes, so its length is written again for the whole
        // body. A session of 3 characters and 1,000 bytes make 1,005, stored as 00 00 03 ED.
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
    // Rounds up: 150,000 bytes make 3 pieces, of 60,000, 60,000 and 30,000.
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
                // A channel closed in the meantime still counts its pieces, or the completion
                // would not run.
                if (self->closed_) pieceDone();
                else self->pipe_->send(std::move(piece), pieceDone);
            }
        });
        batch = {};
    };
    std::string joined;  // the one piece that holds the end of the head and the start of the tail
    // With a head of 9 bytes and a tail of 100,000, piece 0 is the head joined to 59,991 bytes of
    // tail, and piece 1 is the other 40,009 seen in place. At most one piece crosses the border,
    // so its view into joined is not overwritten.
    auto pieceAt = [&](std::size_t k) {
        const std::size_t start = k * pieceSize, stop = std::min(total, start + pieceSize);
        if (stop <= head.size()) return std::string_view(head).substr(start, stop - start);
        if (start >= head.size()) return tail.substr(start - head.size(), stop - start);
        joined = head.substr(start);
        joined.append(tail.substr(0, stop - head.size()));
        return std::string_view(joined);
    };
    // Each batch is sealed by this thread and, for a batch of several pieces, the helper at
    // once, each piece at its own counter: both take the next piece not yet taken, so
    // neither waits for the other for more than the one piece it is at. A helper that
    // comes to a batch already taken does nothing.
    constexpr std::size_t helpedFrom = 4;
    if (pieces >= helpedFrom && !sealHelper_) sealHelper_ = LinkQueue::make("link-seal");
    for (std::size_t k = 0; k < pieces; k += batchSize) {
        const std::size_t count = std::min(batchSize, pieces - k);
        // Shared with the helper's task, which may start after this function has returned.
        auto work = std::make_shared<SealBatch>();
        work->cipher = &*sending_;
        work->first = sending_->n;
        work->views.reserve(count);
        for (std::size_t i = 0; i < count; ++i) work->views.push_back(pieceAt(k + i));
        // The slots are made before the helper starts, so the two threads write to different
        // strings and need no lock.
        work->sealed.assign(count, std::string());
        if (count >= helpedFrom) sealHelper_->post([work] { sealTaken(*work); });
        sealTaken(*work);
        // The views point into the frame and local strings, so all pieces must be done before this
        // goes on.
        for (std::size_t done = work->done.load(); done < count; done = work->done.load()) work->done.wait(done);
        std::optional<std::string> failure;
        {
            std::lock_guard lock(work->failureMutex);
            failure = work->failure;
        }
        if (failure) {
            sealFailed_ = true;
            queue_->post([self = shared_from_this(), reason = "encrypt: " + *failure] { self->end(reason); });
            // Pieces of earlier batches are counted on the queue, the rest here. With 20 pieces
            // and a failure in the second batch, k is 16 and 4 are counted off.
            for (std::size_t left = pieces - k; left > 0; --left) pieceDone();
            return;
        }
        // encryptAt is given its counters, so the cipher's own is moved on by hand. A batch of 16
        // that began at 40 used 40 to 55, and the next starts at 56; using a counter twice under
        // one key would break the encryption.
        sending_->n = work->first + count;
        batch = std::move(work->sealed);
        handOver();
    }
}

void SecureChannel::sealTaken(SealBatch& work) {
    const std::size_t count = work.views.size();
    // fetch_add gives an index to one thread alone. It may run past the count, which just ends the
    // loop.
    for (std::size_t i = work.next.fetch_add(1); i < count; i = work.next.fetch_add(1)) {
        try {
            work.sealed[i] = work.cipher->encryptAt(work.first + i, {}, work.views[i]);
        } catch (const std::exception& e) {
            std::lock_guard lock(work.failureMutex);
            if (!work.failure) work.failure = e.what();
        }
        // Raised for a failed piece as well, since seal waits for the full count.
        work.done.fetch_add(1);
        work.done.notify_all();
    }
}

void SecureChannel::close() {
    // The task holds the channel, so the closed event still goes out if the owner lets go right
    // after this call.
    std::shared_ptr<SecureChannel> self = shared_from_this();
    queue_->post([self] { self->end(std::nullopt); });
}

std::optional<std::string> SecureChannel::peerStaticKey() const {
    std::lock_guard lock(peerMutex_);
    return peerKey_;
}

}  // namespace Remote
