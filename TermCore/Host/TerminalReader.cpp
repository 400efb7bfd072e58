#include "TermCore/Host/TerminalReader.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Term {

namespace {

constexpr std::uint64_t readerWakeKey = 0;
// One read's most; a terminal seldom hands over more than a few kilobytes at once.
constexpr std::size_t readStep = 65536;
// A buffer larger than this goes once a batch fills less than a quarter of it.
constexpr std::size_t keptReadCapacity = 65536;

bool watchTerminalFd(int epoll, int fd, std::uint64_t key) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = key;
    return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &ev) == 0;
}

}  // namespace

TerminalReader::TerminalReader(std::string name, std::size_t limit) : limit_(limit), name_(std::move(name)) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0) {
        int err = errno;
        if (epoll_ >= 0) ::close(epoll_);
        if (wake_ >= 0) ::close(wake_);
        throw TerminalReaderError(std::string("terminal reader: ") + std::strerror(err), err);
    }
    watchTerminalFd(epoll_, wake_, readerWakeKey);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
        ::close(epoll_);
        ::close(wake_);
        throw TerminalReaderError(std::string("terminal reader: ") + e.what(), e.code().value());
    }
}

TerminalReader::~TerminalReader() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(epoll_);
    ::close(wake_);
}

std::shared_ptr<TerminalReader::Feed> TerminalReader::add(int fd, std::function<void()> ready) {
    std::shared_ptr<Feed> feed;
    {
        std::lock_guard lock(mutex_);
        feed.reset(new Feed(fd, nextKey_++, std::move(ready)));
        feed->epoll_ = epoll_;
        feed->limit_ = limit_;
        feeds_[feed->key_] = feed;
    }
    if (!watchTerminalFd(epoll_, fd, feed->key_)) {
        int err = errno;
        std::lock_guard lock(mutex_);
        feeds_.erase(feed->key_);
        throw TerminalReaderError(std::string("terminal reader: watch: ") + std::strerror(err), err);
    }
    return feed;
}

void TerminalReader::remove(const std::shared_ptr<Feed>& feed) {
    if (!feed) return;
    {
        std::lock_guard lock(mutex_);
        feeds_.erase(feed->key_);
    }
    // Taken after any read of this feed under way has ended; none begins after.
    std::lock_guard lock(feed->mutex_);
    if (feed->removed_) return;
    feed->removed_ = true;
    if (!feed->paused_ && !feed->ended_) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, feed->fd_, nullptr);
}

void TerminalReader::readFeed(const std::shared_ptr<Feed>& feed, char* chunk) {
    std::lock_guard lock(feed->mutex_);
    if (feed->removed_ || feed->paused_ || feed->ended_) return;
    for (;;) {
        if (feed->data_.size() >= limit_) {
            // Read again once the loop has taken what waits.
            feed->paused_ = true;
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, feed->fd_, nullptr);
            break;
        }
        ssize_t n = ::read(feed->fd_, chunk, readStep);
        if (n > 0) {
            feed->data_.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        // EIO: no process holds the terminal any more.
        feed->ended_ = true;
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, feed->fd_, nullptr);
        break;
    }
    // Under the feed's lock: once remove() has returned, `ready_` never runs again, and
    // what it reaches may go.
    if (!feed->announced_ && (!feed->data_.empty() || feed->ended_)) {
        feed->announced_ = true;
        feed->ready_();
    }
}

void TerminalReader::run() {
    std::string threadName = name_.substr(0, 15);
    if (!threadName.empty()) ::pthread_setname_np(::pthread_self(), threadName.c_str());
    const std::unique_ptr<char[]> chunk = std::make_unique<char[]>(readStep);
    epoll_event events[64];
    for (;;) {
        int n = ::epoll_wait(epoll_, events, 64, -1);
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            const std::uint64_t key = events[i].data.u64;
            if (key == readerWakeKey) {
                std::uint64_t count;
                (void)!::read(wake_, &count, sizeof count);
                continue;
            }
            std::shared_ptr<Feed> feed;
            {
                std::lock_guard lock(mutex_);
                auto found = feeds_.find(key);
                if (found != feeds_.end()) feed = found->second;
            }
            if (feed) readFeed(feed, chunk.get());
        }
        std::lock_guard lock(mutex_);
        if (stop_) break;
    }
}

bool TerminalReader::Feed::take(std::string& into) {
    into.clear();
    std::lock_guard lock(mutex_);
    into.swap(data_);
    announced_ = false;
    // A quiet terminal does not keep a flood's buffer.
    if (into.size() < keptReadCapacity / 4 && data_.capacity() > keptReadCapacity) std::string().swap(data_);
    if (paused_ && !removed_) {
        paused_ = false;
        // Without its watch the terminal would never be read again: its end, as the
        // caller sees it.
        if (!watchTerminalFd(epoll_, fd_, key_)) ended_ = true;
    }
    return ended_;
}

}  // namespace Term
