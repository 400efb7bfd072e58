#include "VantorCore/NetGuard/NetGuardProbe.hpp"

#include "Platform/LoopbackListener.hpp"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace netGuardProbeTest {
namespace {

using namespace std::chrono_literals;

TEST(NetGuardProbe, JudgesTheCheckPagesReply) {
    const std::string big200 = "HTTP/1.1 200 OK\r\n" + std::string(2100, 'x') + "\r\n\r\nSuccess";
    const struct {
        std::string reply;
        std::optional<bool> expected;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nSuccess", false},
        {"HTTP/1.1 200 OK\r\n\r\n<HTML>success</HTML>", true},  // the word only in lower case
        {"HTTP/1.1 200 OK\r\n\r\n<HTML>Please sign in</HTML>", true},
        {"HTTP/1.1 200 OK\r\n\r\n", std::nullopt},  // the body may still come
        {"HTTP/1.1 302 Found\r\nLocation: http://portal/\r\n\r\n", true},
        {"HTTP/1.0 511 Network Authentication Required\r\n\r\n<form>", true},
        {"HTTP/1.1 404 Not Found\r\n\r\nnope", std::nullopt},
        {"HTTP/1.1 302 Found\r\nLocation: x", std::nullopt},  // headers not ended
        {"SSH-2.0-OpenSSH\r\n\r\n", std::nullopt},
        {"HTTP/1.1\r\n\r\n", std::nullopt},  // no status code
        {"HTTP/1.1  200   OK\r\n\r\nSuccess", false},  // empty pieces dropped
        {big200, std::nullopt},  // only the first 2048 bytes are judged: the headers never end there
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 60));
        EXPECT_EQ(NetGuardProbe::verdict(c.reply), c.expected);
    }
}

// True when the peer on `fd` closes its end within `limit`.
bool hungUpWithin(int fd, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left <= 0ms) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char byte;
        if (::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) return true;
    }
}

// A check page on 127.0.0.1 that answers each connection with `parts`, `gap` apart, then
// closes; it counts the connections and keeps the last request. It stops early when the
// asker hangs up, so a long gap costs only as long as the asker waits.
struct CheckPage {
    LoopbackListener listener{AF_INET, SOCK_STREAM};
    std::vector<std::string> parts;
    std::chrono::milliseconds gap{0};
    std::atomic<int> connections{0};
    std::string request;
    std::thread server;
    std::atomic<bool> stopping{false};

    explicit CheckPage(std::vector<std::string> p, std::chrono::milliseconds g = 0ms) : parts(std::move(p)), gap(g) {
        server = std::thread([this] {
            for (;;) {
                int fd = ::accept(listener.fd(), nullptr, nullptr);
                if (fd < 0 || stopping) {
                    if (fd >= 0) ::close(fd);
                    return;
                }
                ++connections;
                char buffer[4096];
                ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n > 0) request.assign(buffer, static_cast<std::size_t>(n));
                for (const std::string& part : parts) {
                    ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
                    if (hungUpWithin(fd, gap)) break;
                }
                ::close(fd);
            }
        });
    }
    ~CheckPage() {
        stopping = true;
        ::shutdown(listener.fd(), SHUT_RDWR);
        server.join();
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(listener.port()); }
};

bool mayBindToInterfaces() { return ::geteuid() == 0; }

TEST(NetGuardProbe, AsksTheCheckPageThroughTheLinkAndReadsItsAnswer) {
    if (!mayBindToInterfaces()) GTEST_SKIP() << "binding a socket to an interface needs root";
    {
        CheckPage page({"HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nSuccess"});
        EXPECT_EQ(NetGuardProbe::signInPage("lo", 10.0, page.host()), false);
        EXPECT_EQ(page.request, "GET /hotspot-detect.html HTTP/1.1\r\nHost: " + page.host() +
                                    "\r\nUser-Agent: CaptiveNetworkSupport\r\nConnection: close\r\n\r\n");
    }
    {
        // The headers first, the body after: the reading goes on until the body tells.
        CheckPage page({"HTTP/1.1 200 OK\r\n\r\n", "<html>sign in</html>"}, 200ms);
        EXPECT_EQ(NetGuardProbe::signInPage("lo", 10.0, page.host()), true);
    }
    {
        // A body that never comes within the time-out leaves the answer open: had the
        // probe waited for it, "Success" would have made the answer false.
        CheckPage page({"HTTP/1.1 200 OK\r\n\r\n", "Success"}, 60s);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(NetGuardProbe::signInPage("lo", 0.5, page.host()), std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    }
    {
        CheckPage page({"HTTP/1.1 302 Found\r\nLocation: http://login/\r\n\r\n"});
        EXPECT_EQ(NetGuardProbe::signInPage("lo", 10.0, page.host()), true);
    }
}

TEST(NetGuardProbe, AnUnknownInterfaceOrNoPortalHostAsksNothing) {
    CheckPage page({"HTTP/1.1 302 Found\r\n\r\n"});
    EXPECT_EQ(NetGuardProbe::signInPage("zz9nothere", 2.0, page.host()), std::nullopt);
    EXPECT_EQ(NetGuardProbe::signInPage("lo", 2.0, ""), std::nullopt);
    EXPECT_EQ(page.connections, 0);
}

TEST(NetGuardProbe, ALinkWhoseResolversDoNotAnswerIsFailedUnlessAPortalSaysSo) {
    if (!mayBindToInterfaces()) GTEST_SKIP() << "binding a socket to an interface needs root";
    // Nothing listens on 127.0.0.9:443 here: the race fails at once.
    NetGuardProbe::Options options;
    options.hosts = {"127.0.0.9"};
    {
        CheckPage page({"HTTP/1.1 200 OK\r\n\r\nSuccess"});
        options.portalHost = page.host();
        EXPECT_EQ(NetGuardProbe::check("lo", false, 1.0, options), NetGuardResult::failed);
        EXPECT_EQ(page.connections, 1);
    }
    {
        CheckPage page({"HTTP/1.1 511 Network Authentication Required\r\n\r\n"});
        options.portalHost = page.host();
        EXPECT_EQ(NetGuardProbe::check("lo", false, 1.0, options), NetGuardResult::portal);
    }
    {
        CheckPage page({"HTTP/1.1 404 Not Found\r\n\r\n"});
        options.portalHost = page.host();
        EXPECT_EQ(NetGuardProbe::check("lo", true, 1.0, options), NetGuardResult::failed);
    }
}

}  // namespace
}  // namespace netGuardProbeTest
