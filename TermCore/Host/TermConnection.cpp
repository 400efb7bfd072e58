#include "TermCore/Host/TermConnection.hpp"

#include "Platform/UnixAddress.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Term {

namespace {
constexpr std::uint32_t readEvents = EPOLLIN | EPOLLRDHUP;
}

std::shared_ptr<TermConnection> TermConnection::connect(const std::string& path, EventLoop& loop, int* failure) {
    auto failed = [failure](int error) -> std::shared_ptr<TermConnection> {
        if (failure) *failure = error;
        return nullptr;
    };
    const std::optional<sockaddr_un> named = unixAddress(path);
    if (!named) return failed(ENAMETOOLONG);
    const sockaddr_un address = *named;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return failed(errno);
    // A connect waits while the host's queue of connections not yet taken is full; a host
    // that takes none must not hold the caller for ever.
    const timeval wait{static_cast<time_t>(connectLimit.count() / 1000),
                       static_cast<suseconds_t>(connectLimit.count() % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno == EAGAIN ? ETIMEDOUT : errno;
        ::close(fd);
        return failed(error);
    }
    return make(fd, loop);
}

std::shared_ptr<TermConnection> TermConnection::make(int fd, EventLoop& loop) {
    return std::shared_ptr<TermConnection>(new TermConnection(fd, loop));
}

TermConnection::TermConnection(int fd, EventLoop& loop) : fd_(fd), loop_(loop), lastWritten_(EventLoop::Clock::now()) {
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
}

TermConnection::~TermConnection() {
    // A connection dropped before its loop tore it down still gives its share back.
    if (readLimits.unfinished && held_ > 0) readLimits.unfinished->change(held_, 0);
    held_ = 0;
    if (unsent) unsent->leave(this, queued_);
    bool started;
    {
        std::lock_guard lock(mutex_);
        started = started_;
        if (closed_) return;
        closed_ = true;
    }
    if (!started) {
        ::close(fd_);
        return;
    }
    // The loop closes it, or its end does when it goes first.
    if (loop_.onLoopThread()) {
        loop_.unwatch(fd_);
        ::close(fd_);
    } else {
        loop_.closeLater(fd_);
    }
}

void TermConnection::start() {
    {
        std::lock_guard lock(mutex_);
        if (closed_ || started_) return;
        started_ = true;
    }
    if (unsent) unsent->join(this);
    std::weak_ptr<TermConnection> weak = weak_from_this();
    auto begin = [weak] {
        auto self = weak.lock();
        if (!self || self->tornDown_) return;
        self->installWatch();
        self->flush();
    };
    if (loop_.onLoopThread()) begin();
    else loop_.post(begin);
}

void TermConnection::send(const TermFrame& frame) { sendEncoded(frame.encoded()); }

void TermConnection::sendEncoded(std::string bytes) {
    if (isClosed()) return;
    if (loop_.onLoopThread()) {
        enqueue(std::move(bytes));
        return;
    }
    std::weak_ptr<TermConnection> weak = weak_from_this();
    loop_.post([weak, bytes = std::move(bytes)]() mutable {
        if (auto self = weak.lock()) self->enqueue(std::move(bytes));
    });
}

bool TermConnection::isClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void TermConnection::close() {
    bool started;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        started = started_;
    }
    if (!started) {
        tornDown_ = true;
        ::close(fd_);
    } else if (loop_.onLoopThread()) {
        tearDown(true);
    } else {
        // The descriptor is closed on the loop, after any write in progress there, or by
        // the loop's end when that comes first.
        loop_.post([self = shared_from_this()] { self->tearDown(false); });
        loop_.closeLater(fd_);
        // A frame the loop is handing to onFrame right now is finished before the caller
        // goes on (and perhaps frees what onFrame uses); no later one is delivered.
        std::lock_guard waitForDelivery(delivering_);
    }
    auto callback = std::move(onClose);
    onClose = nullptr;
    if (callback) callback();
}

void TermConnection::tearDown(bool closeDescriptor) {
    if (tornDown_) return;
    tornDown_ = true;
    if (stallTimer_ != 0) loop_.cancel(stallTimer_);
    stallTimer_ = 0;
    if (frameTimer_ != 0) loop_.cancel(frameTimer_);
    frameTimer_ = 0;
    if (unsent) unsent->leave(this, queued_);
    out_.clear();
    out_.shrink_to_fit();
    queued_ = 0;
    // What the peer had sent of unfinished frames goes at once, not with the last owner.
    reader_ = TermFrameReader{};
    if (readLimits.unfinished) readLimits.unfinished->change(held_, 0);
    held_ = 0;
    if (!closeDescriptor) return;
    loop_.unwatch(fd_);
    ::close(fd_);
}

void TermConnection::pauseReading(bool paused) {
    // Set here, so that a read under way on the loop stops at its next chunk.
    readsPaused_ = paused;
    std::weak_ptr<TermConnection> weak = weak_from_this();
    auto apply = [weak] {
        auto self = weak.lock();
        if (!self || self->tornDown_) return;
        if (self->watchInstalled_) self->loop_.modify(self->fd_, self->watchedEvents());
        // The frame's time counts again from when its peer may send again.
        if (!self->readsPaused_) self->frameBegan_ = EventLoop::Clock::now();
    };
    if (loop_.onLoopThread()) apply();
    else loop_.post(apply);
}

std::uint32_t TermConnection::watchedEvents() const {
    std::uint32_t events = readsPaused_ ? EPOLLRDHUP : readEvents;
    return writesWatched_ ? events | EPOLLOUT : events;
}

void TermConnection::readable(std::uint32_t events) {
    const bool hungUp = (events & (EPOLLHUP | EPOLLERR | EPOLLRDHUP)) != 0;
    reading_ = true;
    struct Done {
        bool& reading;
        ~Done() { reading = false; }
    } done{reading_};
    char buffer[65536];
    for (;;) {
        if (isClosed()) return;
        // Paused reads wait, unless the peer is gone: what it left is read to the end.
        if (readsPaused_ && !hungUp && !writeFailed_) return;
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            auto frames = reader_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            if (reader_.failed || !withinLimits()) {
                close();
                return;
            }
            for (auto& frame : frames) {
                // Checked and delivered under one lock: a close() from another thread
                // either comes first or waits for this frame to be handled.
                std::lock_guard delivering(delivering_);
                if (isClosed()) return;
                if (onFrame) onFrame(std::move(frame));
            }
            continue;
        }
        if (n == 0) {
            close();
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            endError_ = errno;
            close();
        } else if (writeFailed_) {
            close();
        }
        return;
    }
}

void TermConnection::enqueue(std::string bytes) {
    if (isClosed() || tornDown_ || writeFailed_ || bytes.empty()) return;
    if (queued_ + bytes.size() > maxQueued) {
        close();
        return;
    }
    // Room among all that share the ceiling, which may close this connection as well.
    if (unsent && (!unsent->makeRoom(*this, bytes.size()) || tornDown_)) return;
    queued_ += bytes.size();
    if (unsent) unsent->grow(bytes.size());
    bool wasEmpty = out_.empty();
    out_.push_back(std::move(bytes));
    if (wasEmpty) {
        lastProgress_ = EventLoop::Clock::now();
        if (!writesWatched_) flush();
    }
}

void TermConnection::flush() {
    bool progressed = false;
    bool gone = false;
    while (!out_.empty()) {
        if (tornDown_) return;
        const std::string& front = out_.front();
        ssize_t n = ::send(fd_, front.data() + outOffset_, front.size() - outOffset_, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            progressed = true;
            outOffset_ += static_cast<std::size_t>(n);
            queued_ -= static_cast<std::size_t>(n);
            if (unsent) unsent->shrink(static_cast<std::size_t>(n));
            if (outOffset_ == front.size()) {
                out_.pop_front();
                outOffset_ = 0;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (progressed) lastProgress_ = lastWritten_ = EventLoop::Clock::now();
            watchWrites(true);
            if (stallTimer_ == 0) {
                auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(lastProgress_ + stallLimit -
                                                                                   EventLoop::Clock::now());
                std::weak_ptr<TermConnection> weak = weak_from_this();
                stallTimer_ = loop_.after(std::max(wait, std::chrono::milliseconds(0)), [weak] {
                    if (auto self = weak.lock()) self->checkStall();
                });
            }
            return;
        }
        // The peer is gone, or the socket failed. What it sent before it went is still
        // handed over (an answer followed by a hang-up), and then the connection ends.
        if (n < 0) endError_ = errno;
        writeFailed_ = gone = true;
        if (unsent) unsent->shrink(queued_);
        out_.clear();
        outOffset_ = 0;
        queued_ = 0;
    }
    if (progressed) lastWritten_ = EventLoop::Clock::now();
    watchWrites(false);
    if (stallTimer_ != 0) loop_.cancel(stallTimer_);
    stallTimer_ = 0;
    // Inside a read, that read goes on to the end; else one is made now.
    if (gone && !reading_) readable(0);
}

void TermConnection::watchWrites(bool on) {
    if (writesWatched_ == on || tornDown_) return;
    writesWatched_ = on;
    if (watchInstalled_) loop_.modify(fd_, watchedEvents());
}

void TermConnection::installWatch() {
    watchInstalled_ = true;
    std::weak_ptr<TermConnection> weak = weak_from_this();
    loop_.watch(fd_, watchedEvents(), [weak](std::uint32_t events) {
        auto self = weak.lock();
        if (!self) return;
        if (events & EPOLLOUT) self->flush();
        if (self->isClosed()) return;
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) self->readable(events);
    });
}

void TermConnection::checkStall() {
    stallTimer_ = 0;
    if (out_.empty() || tornDown_) return;
    auto now = EventLoop::Clock::now();
    if (now - lastProgress_ >= stallLimit) {
        close();
        return;
    }
    std::weak_ptr<TermConnection> weak = weak_from_this();
    stallTimer_ = loop_.after(std::chrono::duration_cast<std::chrono::milliseconds>(lastProgress_ + stallLimit - now) +
                                  std::chrono::milliseconds(1),
                              [weak] {
                                  if (auto self = weak.lock()) self->checkStall();
                              });
}

std::optional<EventLoop::Clock::time_point> TermConnection::unreadSince() const {
    if (queued_ > 0) return lastWritten_;
    // The bytes the socket took that its peer has not read yet.
    int inSocket = 0;
    if (tornDown_ || ::ioctl(fd_, SIOCOUTQ, &inSocket) != 0 || inSocket <= 0) return std::nullopt;
    return lastWritten_;
}

bool TermConnection::withinLimits() {
    if (readLimits.unfinished) {
        const std::size_t now = reader_.held();
        if (now != held_) {
            if (!readLimits.unfinished->change(held_, now)) return false;
            held_ = now;
        }
    }
    if (readLimits.frameDeadline.count() > 0) watchFrame();
    return true;
}

void TermConnection::watchFrame() {
    const bool mid = reader_.midFrame();
    // The frame under way goes on while no frame has ended since it began.
    if (mid && inFrame_ && reader_.framesEnded() == frameNumber_) return;
    inFrame_ = mid;
    if (!mid) return;
    frameNumber_ = reader_.framesEnded();
    frameBegan_ = EventLoop::Clock::now();
    if (frameTimer_ == 0) armFrameTimer(readLimits.frameDeadline);
}

void TermConnection::armFrameTimer(std::chrono::milliseconds wait) {
    std::weak_ptr<TermConnection> weak = weak_from_this();
    frameTimer_ = loop_.after(std::max(wait, std::chrono::milliseconds(0)) + std::chrono::milliseconds(1), [weak] {
        if (auto self = weak.lock()) self->checkFrame();
    });
}

void TermConnection::checkFrame() {
    frameTimer_ = 0;
    if (tornDown_ || !inFrame_) return;
    const auto now = EventLoop::Clock::now();
    // While the owner holds the peer's bytes back, the frame cannot end by the peer's fault.
    if (readsPaused_) frameBegan_ = now;
    else if (now - frameBegan_ >= readLimits.frameDeadline) {
        close();
        return;
    }
    armFrameTimer(std::chrono::duration_cast<std::chrono::milliseconds>(frameBegan_ + readLimits.frameDeadline - now));
}

}  // namespace Term
