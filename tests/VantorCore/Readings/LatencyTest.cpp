/*
 * The tests check how Latency records results and how it times TCP connections. The first half
 * works on plain values: `add` takes a time or a failure, and the average and jitter come from the
 * stored samples. The second half connects to real listeners on loopback addresses, so no outside
 * network is needed. `race` uses one port for all its hosts, which is why a test decides who
 * answers by choosing the address a listener is bound to.
 */
#include "VantorCore/Readings/Latency.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace latencyTest {
namespace {

Date at(int seconds) { return Date(std::chrono::seconds(1'700'000'000 + seconds)); }

Latency fresh() { return Latency{std::nullopt, {}, 0, 0, at(0)}; }

// A listener on one loopback address; the port is chosen by the first one made.
struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
    // Passing 0 as the port lets the system pick a free one.
    Listener(const char* address, std::uint16_t at) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(at);
        ::inet_pton(AF_INET, address, &a.sin_addr);
        socklen_t len = sizeof a;
        // No accept is needed, because the system completes connections into the backlog by
        // itself.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("cannot listen");
        // `getsockname` has replaced the requested 0 with the real port, in network byte order.
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
};

// A steady clock keeps changes of the system time out of the measurement.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(Latency, AddingResults) {
    Latency l = fresh();
    l.add(std::nullopt, at(1));
    EXPECT_FALSE(l.lastMs);
    EXPECT_EQ(l.failures, 1);
    EXPECT_EQ(l.attempts, 1);
    EXPECT_TRUE(l.samples.empty());
    EXPECT_EQ(l.date, at(1));

    l.add(std::nullopt, at(2));
    l.add(std::nullopt, at(3));
    l.add(12.5, at(4));
    EXPECT_EQ(l.lastMs, 12.5);
    // A success clears the run of three failures, while `attempts` goes on counting to 4.
    EXPECT_EQ(l.failures, 0);
    EXPECT_EQ(l.attempts, 4);
    EXPECT_EQ(l.samples, std::vector<double>{12.5});
}

TEST(Latency, KeepsTheFortyNewestSamples) {
    Latency l = fresh();
    // One more than the list holds: the sample 1 falls out at the front, but the attempt still
    // counts.
    for (int i = 1; i <= 41; ++i) l.add(i, at(i));
    ASSERT_EQ(l.samples.size(), Latency::keep);
    EXPECT_EQ(l.samples.front(), 2.0);
    EXPECT_EQ(l.samples.back(), 41.0);
    EXPECT_EQ(l.attempts, 41);
}

TEST(Latency, AverageAndJitter) {
    Latency l = fresh();
    EXPECT_FALSE(l.averageMs());
    EXPECT_FALSE(l.jitterMs());
    l.samples = {10};
    EXPECT_EQ(l.averageMs(), 10.0);
    EXPECT_FALSE(l.jitterMs());
    l.samples = {10, 20, 15};
    EXPECT_EQ(l.averageMs(), 15.0);
    // Jitter is the mean step between neighbours: |20 - 10| = 10 and |15 - 20| = 5 give 7.5. A
    // single sample has no neighbour and so no jitter.
    EXPECT_EQ(l.jitterMs(), 7.5);
}

TEST(Latency, HostsArePrimaryThenFallbacks) {
    auto hosts = Latency::hosts();
    ASSERT_EQ(hosts.size(), 4u);
    EXPECT_EQ(hosts[0], Latency::host);
    EXPECT_EQ(hosts[3], Latency::fallbacks[2]);
}

TEST(Latency, ConnectRejectsNamesAndUnknownInterfaces) {
    EXPECT_FALSE(Latency::connect("dns.example", 443, 1));
    EXPECT_FALSE(Latency::connect("2001:db8::1", 443, 1));
    Listener server("127.0.0.1", 0);
    EXPECT_TRUE(Latency::connect("127.0.0.1", server.port, 1));
    // The same port has just answered, so only the interface name can make this fail.
    EXPECT_FALSE(Latency::connect("127.0.0.1", server.port, 1, "nosuchif0"));
}

TEST(Latency, RaceTakesTheFirstHostAloneWhenItAnswers) {
    Listener first("127.0.0.1", 0);
    EXPECT_TRUE(Latency::race({"127.0.0.1", "127.0.0.2"}, std::nullopt, 2, first.port));
    EXPECT_FALSE(Latency::race({}, std::nullopt, 2, first.port));
}

TEST(Latency, RaceFallsBackToTheHostsThatAnswer) {
    // Only 127.0.0.3 listens on the port: the first host and 127.0.0.2 refuse.
    Listener third("127.0.0.3", 0);
    auto ms = Latency::race({"127.0.0.1", "127.0.0.2", "127.0.0.3"}, std::nullopt, 2, third.port);
    ASSERT_TRUE(ms);
    EXPECT_GE(*ms, 0.0);
}

TEST(Latency, RaceEndsAsSoonAsEveryHostHasFailed) {
    // The listener closes at the end of the inner block, which leaves a port that was free a
    // moment ago and now refuses connections.
    std::uint16_t port;
    { Listener gone("127.0.0.1", 0); port = gone.port; }
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Latency::race({"127.0.0.1"}, std::nullopt, 30, port));
    EXPECT_FALSE(Latency::race({"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"}, std::nullopt, 30, port));
    // Refusals are immediate; a race that sat out its 30-second wait would be far slower.
    EXPECT_LT(secondsSince(start), 15.0);
}

TEST(Latency, JsonLeavesOutAnAbsentLastTime) {
    Latency l = fresh();
    // After a failure alone there is no last time, and its key is left out of the JSON. The date
    // is the base time 22:13:20 plus 5 seconds.
    l.add(std::nullopt, at(5));
    EXPECT_EQ(*Json::toJson(l, Json::Form::store),
              R"({"attempts":1,"date":"2023-11-14T22:13:25Z","failures":1,"samples":[]})");
    l.add(3.25, at(6));
    EXPECT_EQ(Json::fromJson<Latency>(*Json::toJson(l, Json::Form::store), Json::Form::store), l);
}

}  // namespace latencyTest
