#include "Platform/TcpProbe.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// A listening socket on a loopback address, given back when the test ends.
struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
    explicit Listener(const char* address = "127.0.0.1", int backlog = 8, std::uint16_t at = 0) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(at);
        ::inet_pton(AF_INET, address, &a.sin_addr);
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot listen");
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
};

// A loopback port with nothing listening on it.
std::uint16_t closedPort() {
    Listener l;
    return l.port;
}

}  // namespace

TEST(TcpProbe, TimesAnEstablishedConnection) {
    Listener server;
    auto ms = TcpProbe::connectMilliseconds("127.0.0.1", server.port, 30);
    ASSERT_TRUE(ms);
    EXPECT_GE(*ms, 0.0);
    EXPECT_LT(*ms, 30000.0);
}

TEST(TcpProbe, RefusedAndInvalidTargetsGiveNothing) {
    EXPECT_FALSE(TcpProbe::connectMilliseconds("127.0.0.1", closedPort(), 2));
    // No name is resolved and IPv6 is not tried: nothing leaves the machine.
    for (const char* host : {"localhost", "::1", "127.1", "", "127.0.0.1 ", "256.0.0.1"}) {
        EXPECT_FALSE(TcpProbe::connectMilliseconds(host, 443, 2)) << host;
    }
}

TEST(TcpProbe, TimeOutsOutsideTheRangeGiveNothing) {
    Listener server;
    for (double t : {0.0, -1.0, 2147483.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(TcpProbe::connectMilliseconds("127.0.0.1", server.port, t)) << t;
    }
    EXPECT_TRUE(TcpProbe::connectMilliseconds("127.0.0.1", server.port, 2147482.0));
}

TEST(TcpProbe, ConnectionThatIsNeverAcceptedTimesOut) {
    // With the accept queue full the listener drops further handshakes, so a connect
    // stays in progress until the probe gives up.
    Listener server("127.0.0.1", 0);
    std::vector<int> fillers;
    std::optional<double> last;
    for (int i = 0; i < 8; ++i) {
        last = TcpProbe::connectMilliseconds("127.0.0.1", server.port, 0.3);
        if (!last) break;
        // Keep the accepted handshake queued by holding a connection open. The filler
        // never waits: once the queue is full its own handshake would hang for minutes.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(server.port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    for (int fd : fillers) ::close(fd);
    EXPECT_FALSE(last);
}

TEST(TcpProbe, BindsToANamedInterface) {
    Listener server;
    EXPECT_FALSE(TcpProbe::connectMilliseconds("127.0.0.1", server.port, 2, "nosuchif0"));
    if (::geteuid() != 0) GTEST_SKIP() << "binding to a device needs privilege";
    EXPECT_TRUE(TcpProbe::connectMilliseconds("127.0.0.1", server.port, 2, "lo"));
}
