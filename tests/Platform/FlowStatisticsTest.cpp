/*
 * Checks flow events against the running kernel: the first two tests make real loopback sockets in
 * this process, start a source and wait on the test's thread for the events that the source's
 * thread delivers through Heard. One uses a short period and follows a connection from open to
 * close; the other uses a period so long that only a destroy report can tell of the connection.
 * Both are skipped where the kernel doesn't give what they need. The last test looks for socket
 * holders in a made-up /proc tree.
 */
#include "Platform/FlowStatistics.hpp"
#include "Platform/SocketOwners.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

namespace flowStatisticsTest {
namespace {

// The events a source handed on, waited for from the test's thread.
class Heard {
public:
    FlowStatistics::Callback callback() {
        return [this](const NtsEvent& e) {
            std::lock_guard guard(lock_);
            events_.push_back(e);
            changed_.notify_all();
        };
    }

    // The first event that `match` accepts, waiting up to 30 s for it.
    std::optional<NtsEvent> waitFor(const std::function<bool(const NtsEvent&)>& match) {
        std::unique_lock held(lock_);
        std::optional<NtsEvent> found;
        // The predicate scans the whole list before the first wait and at each wake-up, so an
        // event that came before this call is found too. Events are not taken out, so later calls
        // see the same ones; a timeout gives nullopt.
        changed_.wait_for(held, std::chrono::seconds(30), [&] {
            for (const auto& e : events_)
                if (match(e)) {
                    found = e;
                    return true;
                }
            return false;
        });
        return found;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<NtsEvent> events_;
};

// A loopback TCP listener on a port the system picks, and one connection to it.
struct Connection {
    int listener = -1;
    int client = -1;
    int server = -1;
    std::uint16_t port = 0;

    Connection() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            throw std::runtime_error("listener");
        port = ntohs(a.sin_port);
    }
    void connect() {
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        if (::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect");
        server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    void send(std::size_t bytes) {
        std::string data(bytes, 'x');
        ASSERT_EQ(::send(client, data.data(), data.size(), 0), static_cast<ssize_t>(data.size()));
        std::string in(bytes, '\0');
        std::size_t got = 0;
        // A stream may hand over the bytes in pieces, so reading goes on until all have come. That
        // also leaves the server's queue empty, since closing a socket with unread data sends a
        // reset instead of a FIN.
        while (got < bytes) {
            ssize_t n = ::recv(server, in.data() + got, bytes - got, 0);
            ASSERT_GT(n, 0);
            got += static_cast<std::size_t>(n);
        }
    }
    void closeEnds() {
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
        // Marked closed, so the destructor, which calls this again, doesn't close descriptor
        // numbers that may belong to something else by then.
        client = server = -1;
    }
    ~Connection() {
        closeEnds();
        ::close(listener);
    }
};

// Both ends of the connection are sockets of this process, but an event carries the remote port,
// so only the client's end, whose peer is the listener's port, matches.
bool toPort(const NtsEvent& e, std::int32_t kind, std::uint16_t port) {
    return e.kind == kind && e.proto == 6 && e.family == 4 && e.port == port && e.address[0] == 127;
}

std::string ownComm() {
    std::ifstream in("/proc/self/comm");
    std::string comm;
    std::getline(in, comm);
    return comm;
}

TEST(FlowStatistics, ALoopbackConnectionOpensWithItsHolderAndClosesWithItsBytes) {
    if (FlowStatistics::privcheck() != 0) GTEST_SKIP() << "the kernel answers no sock_diag dump here";
    Connection c;
    Heard heard;  // outlives the source, whose thread calls into it until it stops
    FlowStatistics source;
    std::string error;
    ASSERT_TRUE(source.load(&error)) << error;
    ASSERT_EQ(source.start(heard.callback(), 0.2), 0);
    EXPECT_EQ(source.start(heard.callback(), 0.2), 0);  // already running
    c.connect();
    c.send(5000);

    auto opened = heard.waitFor([&](const NtsEvent& e) { return toPort(e, NtsEvent::opened, c.port); });
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->pid, ::getpid());
    EXPECT_EQ(opened->process, ownComm());
    EXPECT_GT(opened->startTicks, 0u);
    auto listed = source.snapshot(100000);
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [&](const NtsEvent& e) { return e.source == opened->source; }));

    c.closeEnds();
    auto closed = heard.waitFor(
        [&](const NtsEvent& e) { return e.kind == NtsEvent::closed && e.source == opened->source; });
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->hadAddress, 1);
    // The acknowledged count takes in the sequence numbers of SYN and FIN.
    EXPECT_GE(closed->tx, 5000u);
    EXPECT_LE(closed->tx, 5002u);
    EXPECT_EQ(closed->pid, ::getpid());
    source.stop();
}

TEST(FlowStatistics, AConnectionShorterThanAPeriodIsHeardWhereTheKernelReportsFreedSockets) {
    if (FlowStatistics::privcheck() != 0) GTEST_SKIP() << "the kernel answers no sock_diag dump here";
    Connection c;
    // A connected UDP socket opens in the first table, which is taken at once.
    int marker = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(9);
    // Connecting a UDP socket sends nothing; it only sets the peer address, which a flow needs in
    // order to open.
    ASSERT_EQ(::connect(marker, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    Heard heard;  // outlives the source, whose thread calls into it until it stops
    FlowStatistics source;
    // With an hour between tables the second can't come within the 30 s waits, so the connection
    // made after the marker's event is in no table.
    ASSERT_EQ(source.start(heard.callback(), 3600), 0);
    if (!source.hearsDestroyed()) {
        ::close(marker);
        GTEST_SKIP() << "the destroy groups cannot be joined here";
    }
    // Past the first table: the next comes in an hour.
    EXPECT_TRUE(heard.waitFor([](const NtsEvent& e) { return e.proto == 17 && e.port == 9; }));
    ::close(marker);
    c.connect();
    c.send(3000);
    c.closeEnds();
    auto closed = heard.waitFor([&](const NtsEvent& e) { return toPort(e, NtsEvent::closed, c.port) && e.tx >= 3000; });
    ASSERT_TRUE(closed);
    // The report comes when the socket has lost its inode, so no holder can be looked up and the
    // pid stays 0.
    EXPECT_EQ(closed->pid, 0);
    EXPECT_EQ(closed->hadAddress, 1);
}

TEST(SocketOwners, TheYoungestHolderOfASocketWinsAndOnlyItsInodesAreAnswered) {
    TestFolder proc;
    auto process = [&](std::int32_t pid, std::uint64_t start, const std::string& comm, std::vector<std::uint64_t> inodes) {
        auto folder = proc.path() / std::to_string(pid);
        std::filesystem::create_directories(folder / "fd");
        // Laid out as the kernel writes stat, with the start time as field 22. A name may hold
        // spaces and parentheses, as "child (x)" does, so the fields after it can only be counted
        // from the last closing parenthesis.
        std::ofstream(folder / "stat") << pid << " (" << comm << ") S 1 " << pid << " " << pid
                                       << " 0 -1 4194304 0 0 0 0 0 0 0 0 20 0 1 0 " << start << " 0 0\n";
        int fd = 3;
        for (auto inode : inodes)
            std::filesystem::create_symlink("socket:[" + std::to_string(inode) + "]", folder / "fd" / std::to_string(fd++));
    };
    process(100, 500, "parent", {7, 8});
    process(200, 900, "child (x)", {7});  // shares 7 with its parent
    process(300, 100, "old", {9});
    // Inode 7 is held by 100 (start 500) and 200 (start 900), so 200 wins; 8 has one holder. 9 is
    // held but not asked for, and 10 is asked for but held by nobody, so two entries come back.
    auto found = SocketOwners::find(proc.path(), ::geteuid(), {7, 8, 10});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[7].pid, 200);
    EXPECT_EQ(found[7].comm, "child (x)");
    EXPECT_EQ(found[7].startTicks, 900u);
    EXPECT_EQ(found[8].pid, 100);
    EXPECT_FALSE(found.contains(10));
    EXPECT_TRUE(SocketOwners::find(proc.path(), ::geteuid() + 1, {7}).empty());  // another user's processes
}

}  // namespace
}  // namespace flowStatisticsTest
