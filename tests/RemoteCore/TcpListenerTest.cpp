#include "RemoteCore/TcpListener.hpp"

#include "TermCore/Host/Waiting.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tcpListenerTest {
namespace {

using namespace std::chrono_literals;

int lowestFreeDescriptor() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(fd);
    return fd;
}

// A connection from `source` (a loopback address: 127.0.0.0/8 is all this machine's).
int connectTo(std::uint16_t port, const char* source = nullptr) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (source) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The other end hung up (a reset when what we sent was still unread there).
bool hungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    char byte;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno == ECONNRESET);
}

// The connections a listener gave, taken on a thread of their own.
struct Taking {
    explicit Taking(Remote::TcpListener& l, std::function<bool()> may = {}) : listener(l), mayHandOver(std::move(may)) {}
    Remote::TcpListener& listener;
    std::function<bool()> mayHandOver;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> accepted;
    bool ended = false;
    std::thread thread{[this] {
        for (;;) {
            const int fd = listener.accept(mayHandOver);
            std::lock_guard lock(mutex);
            if (fd < 0) ended = true;
            else accepted.push_back(fd);
            changed.notify_all();
            if (fd < 0) return;
        }
    }};
    ~Taking() {
        listener.close();
        thread.join();
        for (int fd : accepted) ::close(fd);
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return accepted.size();
    }
};

struct LimitBack {
    rlimit was{};
    LimitBack() { ::getrlimit(RLIMIT_NOFILE, &was); }
    ~LimitBack() { ::setrlimit(RLIMIT_NOFILE, &was); }
};

TEST(TcpListener, TakesNoConnectionPastThreeQuartersOfTheDescriptorLimitAndTakesThemAgainOnceThereIsRoom) {
    Remote::TcpListener listener("127.0.0.1", 0);
    Taking taking(listener);
    LimitBack back;
    // A limit whose ceiling lies a dozen descriptors above those open now.
    const auto lowest = static_cast<std::size_t>(lowestFreeDescriptor());
    std::size_t limit = lowest;
    while (Remote::descriptorCeiling(limit) < lowest + 12) ++limit;
    rlimit lowered{limit, back.was.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_EQ(Remote::descriptorLimit(), limit);

    // Clients come until the listener hangs up on one instead of handing it over.
    std::vector<int> clients;
    int refused = -1;
    for (int i = 0; i < 20 && refused < 0; ++i) {
        const std::size_t before = taking.count();
        const int client = connectTo(listener.port());
        ASSERT_GE(client, 0) << i;
        clients.push_back(client);
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until && refused < 0) {
            std::unique_lock lock(taking.mutex);
            if (taking.changed.wait_for(lock, 20ms, [&] { return taking.accepted.size() > before; })) break;
            lock.unlock();
            if (hungUp(client)) refused = client;
        }
        ASSERT_TRUE(refused >= 0 || taking.count() > before) << i;
    }
    ASSERT_GE(refused, 0);
    {
        std::lock_guard lock(taking.mutex);
        EXPECT_GE(taking.accepted.size(), 4u);
        for (int fd : taking.accepted) EXPECT_LT(static_cast<std::size_t>(fd), Remote::descriptorCeiling(limit));
        for (int fd : taking.accepted) ::close(fd);
        taking.accepted.clear();
    }
    for (int fd : clients) ::close(fd);

    // With room again, the next one is handed over.
    const int again = connectTo(listener.port());
    ASSERT_GE(again, 0);
    {
        std::unique_lock lock(taking.mutex);
        EXPECT_TRUE(taking.changed.wait_for(lock, 20s, [&] { return !taking.accepted.empty(); }));
    }
    ::close(again);
}

int sendByte(int fd) { return static_cast<int>(::send(fd, "x", 1, MSG_NOSIGNAL)); }

TEST(TcpListener, APoolOfSilentConnectionsKeepsItsRoomAndHandsOverOnlyThoseThatSpeak) {
    Remote::TcpListener listener("127.0.0.1", 0, {4, 60s});
    Taking taking(listener);
    std::vector<int> silent;
    for (int i = 0; i < 6; ++i) {
        silent.push_back(connectTo(listener.port()));
        ASSERT_GE(silent.back(), 0);
    }
    // The two oldest gave way to newer ones, long before the deadline. The listener lets
    // the oldest go before it holds the newcomer, so the count is read once both are done.
    EXPECT_TRUE(waitFor([&] { return hungUp(silent[0]) && hungUp(silent[1]) && listener.held() == 4; }, 20));
    EXPECT_EQ(listener.held(), 4u);
    EXPECT_EQ(taking.count(), 0u);
    // One that speaks is handed over with its first byte still to read; one that hangs up
    // is let go, never handed over.
    ASSERT_EQ(sendByte(silent[2]), 1);
    ::close(silent[3]);
    silent[3] = -1;
    EXPECT_TRUE(waitFor([&] { return taking.count() == 1 && listener.held() == 2; }, 20));
    {
        std::lock_guard lock(taking.mutex);
        ASSERT_EQ(taking.accepted.size(), 1u);
        char byte = 0;
        EXPECT_EQ(::recv(taking.accepted[0], &byte, 1, MSG_DONTWAIT), 1);
        EXPECT_EQ(byte, 'x');
    }
    EXPECT_FALSE(hungUp(silent[4]));
    for (int fd : silent)
        if (fd >= 0) ::close(fd);
}

TEST(TcpListener, ASilentConnectionIsClosedAtItsDeadlineWhileOneThatSpokeIsHandedOver) {
    Remote::TcpListener listener("127.0.0.1", 0, {16, 500ms});
    Taking taking(listener);
    const int quiet = connectTo(listener.port());
    const auto connected = std::chrono::steady_clock::now();
    const int speaking = connectTo(listener.port());
    ASSERT_GE(quiet, 0);
    ASSERT_GE(speaking, 0);
    ASSERT_EQ(sendByte(speaking), 1);
    EXPECT_TRUE(waitFor([&] { return hungUp(quiet); }, 20));
    EXPECT_GE(std::chrono::steady_clock::now() - connected, 400ms);
    EXPECT_TRUE(waitFor([&] { return taking.count() == 1; }, 20));
    EXPECT_FALSE(hungUp(speaking));
    ::close(quiet);
    ::close(speaking);
}

int sendText(int fd, const std::string& bytes) {
    return static_cast<int>(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
}

TEST(TcpListener, AConnectionSpeaksOnlyOnceItsWholeFirstMessageCameAndOneNoReaderTakesIsClosed) {
    Remote::TcpListener listener("127.0.0.1", 0, {8, 60s, 64});
    Taking taking(listener);
    const int byte = connectTo(listener.port()), part = connectTo(listener.port()),
              empty = connectTo(listener.port()), tooLong = connectTo(listener.port());
    ASSERT_GE(std::min({byte, part, empty, tooLong}), 0);
    sendText(byte, "x");
    sendText(part, std::string("\0\0\0\5ab", 6));
    sendText(empty, std::string("\0\0\0\0", 4));
    sendText(tooLong, std::string("\0\0\0\x41", 4) + std::string(65, 'y'));
    EXPECT_TRUE(waitFor([&] { return hungUp(empty) && hungUp(tooLong); }, 20));
    EXPECT_EQ(listener.held(), 2u);
    EXPECT_EQ(taking.count(), 0u);
    // The rest of the message hands it over; a byte alone and a hang-up after it never do.
    sendText(part, "cde");
    ::close(byte);
    EXPECT_TRUE(waitFor([&] { return taking.count() == 1 && listener.held() == 0; }, 20));
    ::close(part);
    ::close(empty);
    ::close(tooLong);
}

TEST(TcpListener, ThoseThatSpokeWaitInThePoolWhileTheyMayNotBeHandedOverAndKeepItsRoom) {
    std::atomic<bool> may{false};
    Remote::TcpListener listener("127.0.0.1", 0, {3, 60s});
    Taking taking(listener, [&] { return may.load(); });
    const int first = connectTo(listener.port()), second = connectTo(listener.port());
    ASSERT_GE(std::min(first, second), 0);
    sendText(first, "a");
    sendText(second, "b");
    const int silent = connectTo(listener.port());
    ASSERT_GE(silent, 0);
    EXPECT_TRUE(waitFor([&] { return listener.held() == 1; }, 20));
    // The pool is full: a newcomer takes the silent one's place, and with none left the
    // next is closed at once; those that spoke stay.
    const int newer = connectTo(listener.port());
    ASSERT_GE(newer, 0);
    EXPECT_TRUE(waitFor([&] { return hungUp(silent); }, 20));
    sendText(newer, "c");
    EXPECT_TRUE(waitFor([&] { return listener.held() == 0; }, 20));
    const int refused = connectTo(listener.port());
    EXPECT_TRUE(refused < 0 || waitFor([&] { return hungUp(refused); }, 20));
    EXPECT_FALSE(hungUp(first));
    EXPECT_EQ(taking.count(), 0u);
    may = true;
    EXPECT_TRUE(waitFor([&] { return taking.count() == 3; }, 20));
    for (int fd : {first, second, silent, newer, refused})
        if (fd >= 0) ::close(fd);
}

// Connections taken in one burst are not yet heard when a newer one needs the room: the
// oldest has spoken all the same, so the oldest that truly said nothing gives way.
TEST(TcpListener, ANewcomerNeverTakesThePlaceOfOneWhoseMessageAlreadyWaits) {
    Remote::TcpListener listener("127.0.0.1", 0, {2, 60s});
    // All three wait in the kernel before the listener takes any.
    const int spoke = connectTo(listener.port()), silent = connectTo(listener.port()),
              newer = connectTo(listener.port());
    ASSERT_GE(std::min({spoke, silent, newer}), 0);
    ASSERT_EQ(sendByte(spoke), 1);
    std::optional<Taking> taking;
    taking.emplace(listener);
    EXPECT_TRUE(waitFor([&] { return taking->count() == 1; }, 20));
    EXPECT_TRUE(waitFor([&] { return hungUp(silent); }, 20));
    EXPECT_FALSE(hungUp(spoke));
    EXPECT_FALSE(hungUp(newer));
    EXPECT_EQ(listener.held(), 1u);
    taking.reset();
    for (int fd : {spoke, silent, newer}) ::close(fd);
}

// The numeric address of a connection's peer.
std::string peerOf(int fd) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return text;
}

// One connection from `source` that has spoken and waits in `listener`'s pool, beside the
// `silent` ones held there.
int spokenFrom(Remote::TcpListener& listener, const char* source, std::size_t silent = 0) {
    const int fd = connectTo(listener.port(), source);
    if (fd < 0 || !waitFor([&] { return listener.held() == silent + 1; }, 20)) return fd;
    sendByte(fd);
    waitFor([&] { return listener.held() == silent; }, 20);
    return fd;
}

TEST(TcpListener, ThoseThatSpokeAreHandedOverOneSourceAddressAfterAnother) {
    std::atomic<bool> may{false};
    Remote::TcpListener listener("127.0.0.1", 0, {16, 60s});
    Taking taking(listener, [&] { return may.load(); });
    std::vector<int> clients;
    for (const char* source : {"127.0.1.1", "127.0.1.1", "127.0.1.1", "127.0.1.2"}) {
        clients.push_back(spokenFrom(listener, source));
        ASSERT_GE(clients.back(), 0);
    }
    ASSERT_EQ(listener.held(), 0u);
    may = true;
    ASSERT_TRUE(waitFor([&] { return taking.count() == 4; }, 20));
    std::vector<std::string> order;
    {
        std::lock_guard lock(taking.mutex);
        for (int fd : taking.accepted) order.push_back(peerOf(fd));
    }
    // The second source's one waits for one of the first's, not for all three.
    EXPECT_EQ(order, (std::vector<std::string>{"127.0.1.1", "127.0.1.2", "127.0.1.1", "127.0.1.1"}));
    for (int fd : clients) ::close(fd);
}

TEST(TcpListener, AFullPoolMakesRoomFromTheSourceThatHoldsTheMostOfIt) {
    std::atomic<bool> may{false};
    Remote::TcpListener listener("127.0.0.1", 0, {3, 60s});
    Taking taking(listener, [&] { return may.load(); });
    // A silent one from a source of its own, then two that spoke from a second source: full.
    const int alone = connectTo(listener.port(), "127.0.2.1");
    ASSERT_GE(alone, 0);
    ASSERT_TRUE(waitFor([&] { return listener.held() == 1; }, 20));
    const int first = spokenFrom(listener, "127.0.2.2", 1), second = spokenFrom(listener, "127.0.2.2", 1);
    ASSERT_GE(std::min(first, second), 0);
    ASSERT_TRUE(waitFor([&] { return listener.held() == 1; }, 20));

    // A newcomer from the source that holds the most takes no place of another source's,
    // silent as that one is: with none of its own silent, it is closed.
    const int more = connectTo(listener.port(), "127.0.2.2");
    EXPECT_TRUE(more < 0 || waitFor([&] { return hungUp(more); }, 20));
    EXPECT_FALSE(hungUp(alone));
    // One from a third source takes the place of that source's oldest, although it spoke.
    const int third = connectTo(listener.port(), "127.0.2.3");
    ASSERT_GE(third, 0);
    EXPECT_TRUE(waitFor([&] { return hungUp(first); }, 20));
    EXPECT_TRUE(waitFor([&] { return listener.held() == 2; }, 20));
    sendByte(third);
    sendByte(alone);
    may = true;
    EXPECT_TRUE(waitFor([&] { return taking.count() == 3; }, 20));
    EXPECT_FALSE(hungUp(second));
    EXPECT_FALSE(hungUp(third));
    for (int fd : {alone, first, second, more, third})
        if (fd >= 0) ::close(fd);
}

}  // namespace
}  // namespace tcpListenerTest
