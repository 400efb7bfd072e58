// `tavvan nettrail-selftest P4 P6 PU`: the traffic the collector's self-test expects to
// see. 4000 bytes of "*" over TCP to 127.0.0.1:P4 and to [::1]:P6, 500 of them over UDP to
// 127.0.0.1:PU, and a connection attempt to 192.0.2.1 port 9, which nothing answers; then
// 1.5 s with everything open, 1.5 s closed, and status 0. A port that is 0, missing or
// not a port skips its step. Every connect and send waits at most 1 s, and all of them
// together at most 1.9 s, so a listener that never accepts still lets the child end
// within 5 s.

#include "Platform/Clock.hpp"
#include "tavvan/Commands.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavvan {

namespace {

constexpr double stepLimit = 1.0;
constexpr double allStepsLimit = 1.9;

std::uint16_t portArgument(const CommandLine& line, std::size_t index) {
    std::optional<std::string> text = line.argument(index);
    std::optional<std::int64_t> port = text ? parseCount(*text) : std::nullopt;
    return port && *port > 0 && *port <= 65535 ? static_cast<std::uint16_t>(*port) : 0;
}

struct Deadline {
    double end;
    // Milliseconds a step may still wait: at most a second, never past the end.
    int stepMillis() const {
        double left = std::min(stepLimit, end - Clock::monotonicSeconds());
        return left > 0 ? static_cast<int>(left * 1000) : 0;
    }
};

bool waitFor(int fd, short events, const Deadline& deadline) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, deadline.stepMillis()) == 1 && (p.revents & events);
}

// A non-blocking socket of `type` connected (or, for TCP, connecting) to the address.
int connected(int family, int type, const void* address, socklen_t size, const Deadline& deadline, bool wait) {
    int fd = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, static_cast<const sockaddr*>(address), size) == 0) return fd;
    if (errno == EINPROGRESS) {
        if (!wait) return fd;
        int error = 0;
        socklen_t length = sizeof error;
        if (waitFor(fd, POLLOUT, deadline) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
            return fd;
        }
    }
    ::close(fd);
    return -1;
}

// Writes all of `bytes`, waiting for room within the step's limit.
void sendAll(int fd, const std::string& bytes, const Deadline& deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, deadline)) {
            continue;
        } else {
            return;
        }
    }
}

sockaddr_in ipv4(const char* text, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, text, &a.sin_addr);
    return a;
}

}  // namespace

int nettrailSelfTestCommand(const CommandLine& line) {
    const std::uint16_t tcp4 = portArgument(line, 2), tcp6 = portArgument(line, 3), udp = portArgument(line, 4);
    const std::string stars(4000, '*');
    const Deadline deadline{Clock::monotonicSeconds() + allStepsLimit};
    std::vector<int> kept;

    if (tcp4 != 0) {
        sockaddr_in a = ipv4("127.0.0.1", tcp4);
        int fd = connected(AF_INET, SOCK_STREAM, &a, sizeof a, deadline, true);
        if (fd >= 0) {
            sendAll(fd, stars, deadline);
            kept.push_back(fd);
        }
    }
    if (tcp6 != 0) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(tcp6);
        a.sin6_addr = in6addr_loopback;
        int fd = connected(AF_INET6, SOCK_STREAM, &a, sizeof a, deadline, true);
        if (fd >= 0) {
            sendAll(fd, stars, deadline);
            kept.push_back(fd);
        }
    }
    if (udp != 0) {
        sockaddr_in a = ipv4("127.0.0.1", udp);
        int fd = connected(AF_INET, SOCK_DGRAM, &a, sizeof a, deadline, true);
        if (fd >= 0) {
            sendAll(fd, stars.substr(0, 500), deadline);
            kept.push_back(fd);
        }
    }
    sockaddr_in silent = ipv4("192.0.2.1", 9);
    if (int fd = connected(AF_INET, SOCK_STREAM, &silent, sizeof silent, deadline, false); fd >= 0) kept.push_back(fd);

    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (int fd : kept) ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return 0;
}

}  // namespace tavvan
