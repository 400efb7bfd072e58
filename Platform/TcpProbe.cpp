#include "Platform/TcpProbe.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TcpProbe {

namespace {

class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket() { if (fd_ >= 0) ::close(fd_); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int get() const { return fd_; }
private:
    int fd_;
};

// Waits until the socket is writable or the deadline passes; a signal only shortens the
// wait that is left.
bool waitWritable(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        int ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        pollfd p{fd, POLLOUT, 0};
        int ready = ::poll(&p, 1, ms);
        if (ready == 1) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

std::optional<double> connectMilliseconds(const std::string& host, std::uint16_t port, double timeoutSeconds,
                                          const std::optional<std::string>& interface) {
    // The wait is a whole number of milliseconds in an int: reject what does not fit.
    if (!std::isfinite(timeoutSeconds) || timeoutSeconds <= 0 || timeoutSeconds >= 2147483.0) return std::nullopt;

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // Only a dotted-quad literal reads here; host names and IPv6 addresses do not.
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return std::nullopt;

    Socket socket;
    if (socket.get() < 0) return std::nullopt;
    // Nothing is ever written to the socket, so no SIGPIPE can arise from it and no
    // per-socket switch is needed.

    if (interface) {
        // Binding to an interface index on the IP level maps to binding to the device by
        // name; the index lookup still rejects an unknown name first.
        if (::if_nametoindex(interface->c_str()) == 0) return std::nullopt;
        if (::setsockopt(socket.get(), SOL_SOCKET, SO_BINDTODEVICE, interface->c_str(),
                         static_cast<socklen_t>(interface->size())) != 0)
            return std::nullopt;
    }

    const auto start = std::chrono::steady_clock::now();  // CLOCK_MONOTONIC: uptime, not wall time
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) return std::nullopt;
        const auto wait = std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000.0));
        if (!waitWritable(socket.get(), start + wait)) return std::nullopt;
        int pending = 0;
        socklen_t length = sizeof pending;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &pending, &length) != 0 || pending != 0)
            return std::nullopt;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    return static_cast<double>(elapsed.count()) / 1'000'000.0;
}

}  // namespace TcpProbe
