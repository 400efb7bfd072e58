#pragma once
// A flood of TCP connections that never say a word (or only the few bytes `says`, or each
// its own bytes), as anyone on the network can make: opened at a steady rate from many
// loopback addresses (127.0.1.1 on), each held until the far end closes it. It runs on a
// thread of its own and counts what became of its connections.

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace silentFlood {

class SilentFlood {
public:
    using Clock = std::chrono::steady_clock;

    struct Figures {
        std::size_t opened = 0;        // connections the far end took or left in its backlog
        std::size_t notOpened = 0;     // refused, or no descriptor here
        std::size_t open = 0;          // still open now
        std::size_t mostOpen = 0;      // open at once at most
        std::chrono::milliseconds longestHeld{0};  // from connect to the far end's close, at most
    };

    // What the connection of a given index says once it is connected (nothing when empty).
    using Says = std::function<std::string(std::size_t index)>;

    // `rate` connections a second for `length`, from `sources` addresses in turn.
    SilentFlood(std::uint16_t port, double rate, std::chrono::milliseconds length, std::string says = {},
                int sources = 200)
        : SilentFlood(port, rate, length, says.empty() ? Says() : Says([says](std::size_t) { return says; }),
                      sources) {}
    SilentFlood(std::uint16_t port, double rate, std::chrono::milliseconds length, Says says, int sources = 200)
        : port_(port), rate_(rate), length_(length), says_(std::move(says)), sources_(sources) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        thread_ = std::thread([this] { run(); });
    }
    ~SilentFlood() {
        stopping_ = true;
        thread_.join();
        for (auto& [fd, since] : open_) ::close(fd);
        ::close(epoll_);
    }
    SilentFlood(const SilentFlood&) = delete;
    SilentFlood& operator=(const SilentFlood&) = delete;

    // Waits until no more connections are opened; when that was.
    Clock::time_point waitEnd() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_.has_value(); });
        return *ended_;
    }
    // Waits until the far end closed every connection, `limit` at most.
    bool waitAllClosed(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return ended_ && figures_.open == 0; });
    }
    Figures figures() {
        std::lock_guard lock(mutex_);
        return figures_;
    }

private:
    void openOne(std::size_t index) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            std::lock_guard lock(mutex_);
            ++figures_.notOpened;
            return;
        }
        int on = 1;
        ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        const std::string source = "127.0.1." + std::to_string(1 + index % static_cast<std::size_t>(sources_));
        ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port_);
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        epoll_event watch{EPOLLIN | EPOLLRDHUP, {.fd = fd}};
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) ||
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &watch) != 0) {
            ::close(fd);
            std::lock_guard lock(mutex_);
            ++figures_.notOpened;
            return;
        }
        open_[fd] = Clock::now();
        if (says_) unsaid_.emplace_back(fd, says_(index));
        std::lock_guard lock(mutex_);
        ++figures_.opened;
        figures_.open = open_.size();
        figures_.mostOpen = std::max(figures_.mostOpen, open_.size());
    }

    // What each new connection says, once it is connected; kept for the next round while not.
    void say() {
        std::vector<std::pair<int, std::string>> later;
        for (auto& [fd, bytes] : unsaid_) {
            if (!open_.count(fd)) continue;
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0 && (errno == EAGAIN || errno == ENOTCONN)) later.emplace_back(fd, std::move(bytes));
            else if (sent >= 0 && static_cast<std::size_t>(sent) < bytes.size()) later.emplace_back(fd, bytes.substr(sent));
        }
        unsaid_.swap(later);
    }

    // The far end closed `fd` (or refused it: then it never counted as opened).
    void ended(int fd) {
        const auto at = open_.find(fd);
        if (at == open_.end()) return;
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
        const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - at->second);
        ::close(fd);
        open_.erase(at);
        std::lock_guard lock(mutex_);
        if (error == ECONNREFUSED) {
            --figures_.opened;
            ++figures_.notOpened;
        } else {
            figures_.longestHeld = std::max(figures_.longestHeld, held);
        }
        figures_.open = open_.size();
        changed_.notify_all();
    }

    void run() {
        const Clock::time_point start = Clock::now(), end = start + length_;
        std::size_t made = 0;
        epoll_event events[256];
        while (!stopping_) {
            const Clock::time_point now = Clock::now();
            if (now < end) {
                const auto due = static_cast<std::size_t>(rate_ * std::chrono::duration<double>(now - start).count());
                while (made < due) openOne(made++);
            } else if (!ended_) {
                std::lock_guard lock(mutex_);
                ended_ = now;
                changed_.notify_all();
            }
            say();
            const int n = ::epoll_wait(epoll_, events, 256, now < end ? 1 : 20);
            for (int i = 0; i < n; ++i) {
                char byte;
                const ssize_t got = ::recv(events[i].data.fd, &byte, 1, MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) ended(events[i].data.fd);
            }
        }
    }

    std::uint16_t port_;
    double rate_;
    std::chrono::milliseconds length_;
    Says says_;
    int sources_;
    int epoll_ = -1;
    std::map<int, Clock::time_point> open_;  // the thread's only
    std::vector<std::pair<int, std::string>> unsaid_;  // the thread's only
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Clock::time_point> ended_;
    Figures figures_;
    std::thread thread_;
};

}  // namespace silentFlood
