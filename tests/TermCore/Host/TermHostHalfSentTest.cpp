#include "HostHarness.hpp"
#include "RawClient.hpp"

#include <gtest/gtest.h>

namespace termHostHalfSentTest {
namespace {

using hostHarness::Client;
using hostHarness::Host;
using hostHarness::message;
using hostHarness::RawClient;
using hostHarness::ScratchHome;
using Term::TermFrame;

constexpr std::size_t MiB = 1024 * 1024;

std::string lengthOf(std::size_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 8) & 0xFF),
            static_cast<char>(n & 0xFF)};
}

// A frame of the longest length: its head and `bytes` of what follows.
std::string startOfLongest(TermFrame::Kind kind, std::size_t bytes) {
    std::string head = kind == TermFrame::Kind::input ? std::string("\x02\x01s", 3)
                                                      : std::string("\x01{\"op\":\"hello\",\"client\":\"");
    return lengthOf(TermFrame::maxBody) + head + std::string(bytes - head.size(), 'x');
}

bool answersList(Client& client) {
    client.send(message("list"));
    return client.next("sessions", 30).has_value();
}

// The frame the attacker left: the longest length, all but a few bytes of it, then
// nothing. The host closes the connection once the frame's time is up and lets go of it,
// and serves everyone else meanwhile.
TEST(TermHostHalfSent, AFrameLeftUnfinishedClosesItsConnectionInTime) {
    ScratchHome scratch;
    Host host(scratch, "/bin/sh", false, [](Term::TermHost& h) { h.frameDeadline = std::chrono::milliseconds(1000); });
    Client other(scratch.socket());
    ASSERT_TRUE(other.connected());
    for (auto kind : {TermFrame::Kind::input, TermFrame::Kind::control}) {
        SCOPED_TRACE(kind == TermFrame::Kind::input ? "input" : "control");
        RawClient attacker(scratch.socket());
        ASSERT_TRUE(attacker.connected());
        ASSERT_TRUE(attacker.send(startOfLongest(kind, TermFrame::maxBody - 8)));
        EXPECT_TRUE(answersList(other));
        EXPECT_TRUE(attacker.closedByHost(30));
        EXPECT_EQ(attacker.received(), 0u);
        EXPECT_TRUE(waitFor([&] { return host.host.unfinishedBytes() == 0; }));
    }
    EXPECT_TRUE(answersList(other));
    EXPECT_FALSE(other.closed());
}

// Many such clients together: those whose frames would take the host past its ceiling are
// closed, the rest are held within it, others are served, and all of it is let go when
// they leave.
TEST(TermHostHalfSent, ManyUnfinishedFramesStayWithinTheCeiling) {
    ScratchHome scratch;
    Host host(scratch, "/bin/sh", false, [](Term::TermHost& h) {
        h.unfinishedCeiling = 16 * MiB;
        h.frameDeadline = std::chrono::milliseconds(120'000);  // the ceiling is what closes them here
    });
    Client other(scratch.socket());
    ASSERT_TRUE(other.connected());
    constexpr int count = 10;
    std::vector<std::unique_ptr<RawClient>> attackers;
    for (int i = 0; i < count; ++i) {
        attackers.push_back(std::make_unique<RawClient>(scratch.socket()));
        ASSERT_TRUE(attackers.back()->connected());
        (void)attackers.back()->send(
            startOfLongest(i % 2 ? TermFrame::Kind::control : TermFrame::Kind::input, 3 * MiB));
        EXPECT_LE(host.host.unfinishedBytes(), 16 * MiB);
    }
    // Each that is held holds at least its 3 MiB: no more than five fit.
    auto closedCount = [&] {
        int closed = 0;
        for (auto& a : attackers) closed += a->closedByHost(0) ? 1 : 0;
        return closed;
    };
    EXPECT_TRUE(waitFor([&] { return closedCount() >= count - 5; }, 30));
    EXPECT_FALSE(attackers.front()->closedByHost(0)) << "the first fits";
    EXPECT_LE(host.host.unfinishedBytes(), 16 * MiB);
    EXPECT_GE(host.host.unfinishedBytes(), 3 * MiB);
    EXPECT_TRUE(answersList(other));

    attackers.clear();
    EXPECT_TRUE(waitFor([&] { return host.host.unfinishedBytes() == 0; }));
    EXPECT_TRUE(answersList(other));
}

// What real clients send still goes through with the host's own limits: the longest frame
// the protocol allows, arriving in pieces.
TEST(TermHostHalfSent, TheLongestFrameInPiecesIsServed) {
    ScratchHome scratch;
    Host host(scratch, "/bin/sh");
    const std::string head = "\x01{\"op\":\"hello\",\"client\":\"";
    const std::string tail = "\"}";
    const std::string frame =
        lengthOf(TermFrame::maxBody) + head + std::string(TermFrame::maxBody - head.size() - tail.size(), 'n') + tail;
    Client other(scratch.socket());
    ASSERT_TRUE(other.connected());
    RawClient sender(scratch.socket());
    ASSERT_TRUE(sender.connected());
    const std::size_t piece = frame.size() / 4 + 1;
    for (std::size_t at = 0; at < frame.size(); at += piece) {
        ASSERT_TRUE(sender.send(std::string_view(frame).substr(at, piece)));
        EXPECT_TRUE(answersList(other));
    }
    auto welcome = sender.next("welcome");
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->version, 1);
    EXPECT_TRUE(waitFor([&] { return host.host.unfinishedBytes() == 0; }));
    ASSERT_TRUE(sender.send(TermFrame::control(message("list")).encoded()));
    EXPECT_TRUE(sender.next("sessions"));
}

}  // namespace
}  // namespace termHostHalfSentTest
