#include "Platform/ListeningSockets.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace listeningSocketsTest {
namespace {

// A socket listening on `address` (IPv4 or IPv6 text), closed with the object; port 0
// when this machine cannot listen there (no IPv6).
struct Listener {
    int fd = -1;
    int port = 0;
    explicit Listener(const char* address) {
        sockaddr_storage storage{};
        socklen_t length = 0;
        auto* four = reinterpret_cast<sockaddr_in*>(&storage);
        auto* six = reinterpret_cast<sockaddr_in6*>(&storage);
        if (::inet_pton(AF_INET, address, &four->sin_addr) == 1) {
            four->sin_family = AF_INET;
            length = sizeof *four;
        } else if (::inet_pton(AF_INET6, address, &six->sin6_addr) == 1) {
            six->sin6_family = AF_INET6;
            length = sizeof *six;
        }
        fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 4) != 0) return;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return;
        port = ntohs(storage.ss_family == AF_INET ? four->sin_port : six->sin6_port);
    }
    ~Listener() {
        if (fd >= 0) ::close(fd);
    }
};

bool sameSocket(const ProcSockets::ListeningSocket& a, const ProcSockets::ListeningSocket& b) {
    return a.inode == b.inode && a.port == b.port && a.ipv6 == b.ipv6 && a.address == b.address;
}

}  // namespace

// The kernel's listeners are the LISTEN rows of the tables, address, port and inode alike.
TEST(ListeningSockets, TheKernelsListenersAreTheTablesListeningRows) {
    Listener loopback("127.0.0.1"), any("0.0.0.0"), loopback6("::1");
    ASSERT_GT(loopback.port, 0);
    ASSERT_GT(any.port, 0);
    // A connection to the loopback listener: its accepted end has the listener's port too.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(loopback.port));
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const int accepted = ::accept4(loopback.fd, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_GE(accepted, 0);
    auto listed = ListeningSockets::tcp("/proc");
    auto tables = ProcSockets::listeningTcp("/proc");
    struct Case {
        const Listener& listener;
        bool ipv6;
        bool localOnly;
    };
    for (const Case& c : {Case{loopback, false, true}, Case{any, false, false}, Case{loopback6, true, true}}) {
        if (c.listener.port == 0) continue;  // no IPv6 here
        auto inList = std::find_if(listed.begin(), listed.end(), [&](const auto& s) { return s.port == c.listener.port; });
        auto inTable = std::find_if(tables.begin(), tables.end(), [&](const auto& s) { return s.port == c.listener.port; });
        ASSERT_NE(inList, listed.end()) << c.listener.port;
        ASSERT_NE(inTable, tables.end()) << c.listener.port;
        EXPECT_TRUE(sameSocket(*inList, *inTable)) << c.listener.port;
        EXPECT_EQ(inList->ipv6, c.ipv6);
        EXPECT_EQ(inList->localOnly(), c.localOnly) << c.listener.port;
        EXPECT_NE(inList->inode, 0u);
    }
    // Listeners alone: the accepted connection is not listed.
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const auto& s) { return s.port == loopback.port; }), 1);
    ::close(accepted);
    ::close(client);
}

}  // namespace listeningSocketsTest
