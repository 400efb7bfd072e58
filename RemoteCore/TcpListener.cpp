#include "RemoteCore/TcpListener.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Remote {

namespace {

[[noreturn]] void fail(const std::string& what) { throw ListenError(what + ": " + std::strerror(errno)); }

// How long accepting rests while the process may open no descriptor.
constexpr std::chrono::milliseconds rest{50};
// The epoll key of the listening socket; held connections count from 1.
constexpr std::uint64_t listeningKey = 0;
// Connections the kernel completes before we take them: a burst of peers, a phone among
// them, is not turned away while the listener is busy (the kernel caps it at somaxconn).
constexpr int backlog = 4096;
// Connections taken from the kernel at one wake, so that held ones are heard in between.
constexpr int acceptsAtOnce = 64;
// How often a connection that spoke asks again whether it may be handed over.
constexpr std::chrono::milliseconds handOverPoll{5};

// A peer's address as raw bytes: 4 for IPv4 (mapped into IPv6 too), 16 for IPv6.
std::string addressBytes(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        return std::string(reinterpret_cast<const char*>(&v4.sin_addr), 4);
    }
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        const char* bytes = reinterpret_cast<const char*>(v6.sin6_addr.s6_addr);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) return std::string(bytes + 12, 4);
        return std::string(bytes, 16);
    }
    return {};
}

}  // namespace

std::size_t descriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1u << 20;
    return static_cast<std::size_t>(limit.rlim_cur);
}

TcpListener::TcpListener(const std::string& host, std::uint16_t port, SilentPool pool) : pool_(pool) {
    sockaddr_storage address{};
    socklen_t size = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        size = sizeof *v4;
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        size = sizeof *v6;
    } else {
        throw ListenError(host + ": not a numeric address");
    }
    fd_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);  // take() waits in epoll
    if (fd_ < 0) fail("socket");
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, backlog) != 0) {
        int error = errno;
        ::close(fd_);
        errno = error;
        fail(host + " port " + std::to_string(port));
    }
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.ss_family == AF_INET ? v4->sin_port : v6->sin6_port);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event listening{EPOLLIN, {.u64 = listeningKey}};
    if (epoll_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd_, &listening) != 0) {
        int error = errno;
        if (epoll_ >= 0) ::close(epoll_);
        ::close(fd_);
        errno = error;
        fail("epoll");
    }
}

TcpListener::~TcpListener() {
    for (auto& [key, held] : held_) ::close(held.fd);
    for (const SpokenTurns::Spoken& spoke : spoken_.takeAcceptedBefore(Clock::time_point::max())) ::close(spoke.fd);
    ::close(epoll_);
    ::close(fd_);
}

int TcpListener::accept(const std::function<bool()>& mayHandOver) {
    epoll_event events[acceptsAtOnce];
    while (spoken_.empty() || (mayHandOver && !mayHandOver())) {
        const Clock::time_point now = Clock::now();
        expire(now);
        if (restUntil_ && now >= *restUntil_) {
            restUntil_.reset();
            epoll_event listening{EPOLLIN, {.u64 = listeningKey}};
            ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd_, &listening);
        }
        // Waited for first: a blocked accept would take its descriptor's number at the
        // start of the wait, not when the connection comes.
        int wait = waitMilliseconds(now);
        const int poll = static_cast<int>(handOverPoll.count());
        if (!spoken_.empty()) wait = wait < 0 ? poll : std::min(wait, poll);
        const int n = ::epoll_wait(epoll_, events, acceptsAtOnce, wait);
        if (n < 0 && errno != EINTR) return -1;
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u64 != listeningKey) heard(events[i].data.u64, events[i].events);
            else if (!acceptWaiting()) return -1;
        }
    }
    const SpokenTurns::Spoken next = *spoken_.next();
    leaves(next.from);
    return next.fd;
}

bool TcpListener::acceptWaiting() {
    for (int i = 0; i < acceptsAtOnce; ++i) {
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
        if (fd >= 0) {
            // The lowest free descriptor is the one given: this one's number is how many the
            // process holds at least.
            if (static_cast<std::size_t>(fd) >= descriptorCeiling(descriptorLimit())) {
                ::close(fd);
                continue;
            }
            if (pool_.room == 0) {
                ++sources_[addressBytes(peer)].count;
                spoken_.push({fd, Clock::now(), addressBytes(peer)});
                return true;  // one at a time, as it comes
            }
            hold(fd, addressBytes(peer));
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // No descriptor for now: the listening socket is not watched for a moment.
            restUntil_ = Clock::now() + rest;
            epoll_event resting{0, {.u64 = listeningKey}};
            ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd_, &resting);
            return true;
        }
        if (errno != EINTR && errno != ECONNABORTED) return false;
    }
    return true;
}

void TcpListener::hold(int fd, std::string from) {
    while (held_.size() + spoken_.size() >= pool_.room) {
        if (!giveWay(givesWay(from), from)) {
            ::close(fd);  // its own source's are all connections that spoke: it waits behind none
            return;
        }
    }
    const std::uint64_t key = ++arrivals_;
    Source& source = sources_[from];
    ++source.count;
    // Told of each arrival once: a first message that came in part is not heard again
    // until more of it comes.
    epoll_event watch{EPOLLIN | EPOLLRDHUP | EPOLLET, {.u64 = key}};
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &watch) != 0) {
        // Not watched, so not held: it is handed over as it is.
        spoken_.push({fd, Clock::now(), std::move(from)});
        return;
    }
    source.silent.insert(key);
    held_.emplace(key, Held{fd, Clock::now(), std::move(from)});
    heldCount_.store(held_.size(), std::memory_order_relaxed);
}

std::string TcpListener::givesWay(const std::string& newcomer) const {
    const auto own = sources_.find(newcomer);
    std::size_t most = own == sources_.end() ? 0 : own->second.count;
    const std::string* crowded = &newcomer;
    for (const auto& [from, source] : sources_) {
        if (source.count <= most) continue;
        most = source.count;
        crowded = &from;
    }
    return *crowded;
}

bool TcpListener::giveWay(const std::string& from, const std::string& newcomer) {
    const auto source = sources_.find(from);
    if (source == sources_.end()) return false;
    if (!source->second.silent.empty()) {
        // Taken in one burst, the oldest may have spoken before it was heard: it is looked
        // at before it gives way, and one that spoke keeps its place.
        const auto oldest = held_.find(*source->second.silent.begin());
        if (said(oldest->second.fd, 0) == Said::spoke) speak(oldest);
        else drop(oldest);
        return true;
    }
    if (from == newcomer) return false;
    const SpokenTurns::Spoken oldest = *spoken_.takeOldest(from);
    ::close(oldest.fd);
    leaves(from);
    return true;
}

void TcpListener::leaves(const std::string& from) {
    const auto source = sources_.find(from);
    if (source != sources_.end() && --source->second.count == 0) sources_.erase(source);
}

void TcpListener::heard(std::uint64_t key, std::uint32_t events) {
    const auto at = held_.find(key);
    if (at == held_.end()) return;
    switch (said(at->second.fd, events)) {
    case Said::nothing: return;
    case Said::ended: drop(at); return;
    case Said::spoke: speak(at); return;
    }
}

void TcpListener::speak(std::map<std::uint64_t, Held>::iterator at) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, at->second.fd, nullptr);
    sources_.at(at->second.from).silent.erase(at->first);
    spoken_.push({at->second.fd, at->second.accepted, std::move(at->second.from)});
    held_.erase(at);
    heldCount_.store(held_.size(), std::memory_order_relaxed);
}

TcpListener::Said TcpListener::said(int fd, std::uint32_t events) const {
    // What waits is only looked at: whoever takes the connection reads it all.
    unsigned char head[4];
    const ssize_t got = ::recv(fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0) return Said::ended;
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Said::nothing : Said::ended;
    const bool ending = (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0;
    if (pool_.largestFirst == 0) return Said::spoke;
    if (got < 4) return ending ? Said::ended : Said::nothing;
    const std::size_t length = (std::size_t(head[0]) << 24) | (std::size_t(head[1]) << 16) |
                               (std::size_t(head[2]) << 8) | std::size_t(head[3]);
    if (length == 0 || length > pool_.largestFirst) return Said::ended;  // no reader takes it
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) != 0) return Said::spoke;
    if (static_cast<std::size_t>(waiting) >= 4 + length) return Said::spoke;
    return ending ? Said::ended : Said::nothing;
}

void TcpListener::drop(std::map<std::uint64_t, Held>::iterator at) {
    const int fd = at->second.fd;
    sources_.at(at->second.from).silent.erase(at->first);
    leaves(at->second.from);
    held_.erase(at);
    // Counted before the peer can see the hang-up, so whoever saw it reads the count after.
    heldCount_.store(held_.size(), std::memory_order_release);
    ::close(fd);  // which also takes it out of the epoll set
}

void TcpListener::expire(Clock::time_point now) {
    if (pool_.room == 0) return;
    while (!held_.empty() && now - held_.begin()->second.accepted >= pool_.deadline) drop(held_.begin());
    // Those that spoke and still wait to be handed over have the same time at most.
    for (const SpokenTurns::Spoken& late : spoken_.takeAcceptedBefore(now - pool_.deadline + Clock::duration(1))) {
        ::close(late.fd);
        leaves(late.from);
    }
}

int TcpListener::waitMilliseconds(Clock::time_point now) const {
    std::optional<Clock::time_point> until = restUntil_;
    if (!held_.empty()) {
        const Clock::time_point due = held_.begin()->second.accepted + pool_.deadline;
        if (!until || due < *until) until = due;
    }
    if (!until) return -1;
    if (*until <= now) return 0;
    // Rounded up: woken before the moment, the wait would only start again.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - now);
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 60'000));
}

void TcpListener::close() { ::shutdown(fd_, SHUT_RDWR); }

}  // namespace Remote
