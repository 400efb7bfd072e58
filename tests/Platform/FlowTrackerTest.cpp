/*
 * Feeds a FlowTracker hand-made socket tables and destroy reports and checks the events that come
 * back, with no kernel and no threads. Sockets are known from one table to the next by their
 * cookie, and a flow gets a source number that its open, close and snapshot entries share. Holders
 * stands in for the owner lookup and records each call, so the tests can also tell when the
 * tracker looked and for which inodes.
 */
#include "Platform/FlowTracker.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

namespace flowTrackerTest {
namespace {

constexpr std::uint32_t me = 1000;

// The uid is the tracker's own user, so the socket's holder is looked for unless a test changes
// it. An IPv4 address fills the first four bytes of the remote field.
SockDiag::Socket tcp(std::uint64_t cookie, std::uint64_t inode, std::array<std::uint8_t, 4> remote = {93, 184, 216, 34},
                     std::uint16_t port = 443) {
    SockDiag::Socket s;
    s.family = AF_INET;
    s.protocol = IPPROTO_TCP;
    s.state = SockDiag::tcpEstablished;
    s.cookie = cookie;
    s.uid = me;
    s.inode = inode;
    std::copy(remote.begin(), remote.end(), s.remote.begin());
    s.remotePort = port;
    s.hasCounts = true;
    return s;
}

// Sets no remote address or port, so the flow has nothing to open with until a test gives it one.
SockDiag::Socket udp(std::uint64_t cookie, std::uint64_t inode) {
    SockDiag::Socket s;
    s.family = AF_INET;
    s.protocol = IPPROTO_UDP;
    s.state = 7;
    s.cookie = cookie;
    s.uid = me;
    s.inode = inode;
    return s;
}

// Owners by inode, and every look for them.
struct Holders {
    std::unordered_map<std::uint64_t, SocketOwners::Owner> known;
    std::vector<std::unordered_set<std::uint64_t>> asked;

    FlowTracker tracker(std::int64_t last = 0) {
        // The function captures this Holders, which must therefore outlive the tracker, and reads
        // known at the time of the call, so a test can change owners between tables. An inode
        // without an owner is left out of the answer.
        return FlowTracker(me, [this](const std::unordered_set<std::uint64_t>& inodes) {
            asked.push_back(inodes);
            std::unordered_map<std::uint64_t, SocketOwners::Owner> out;
            for (auto inode : inodes)
                if (known.contains(inode)) out[inode] = known[inode];
            return out;
        }, last);
    }
};

TEST(FlowTracker, OpensOnTheFirstTableWithAnAddressAndClosesWhenMissedWithTheLastCounts) {
    Holders holders;
    holders.known[11] = {4242, 999, "python3"};
    auto tracker = holders.tracker();
    auto first = tcp(5, 11);
    first.received = 10;
    first.acked = 20;
    auto events = tracker.table({first}, true, 100);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, NtsEvent::opened);
    EXPECT_EQ(events[0].source, 1);
    EXPECT_EQ(events[0].pid, 4242);
    EXPECT_EQ(events[0].startTicks, 999u);
    EXPECT_EQ(events[0].process, "python3");
    EXPECT_EQ(events[0].proto, 6);
    EXPECT_EQ(events[0].family, 4);
    EXPECT_EQ(events[0].port, 443);
    EXPECT_EQ(events[0].address[0], 93);
    EXPECT_EQ(events[0].time, 100);

    auto later = first;
    later.received = 7000;
    later.acked = 5000;
    EXPECT_TRUE(tracker.table({later}, true, 101).empty());  // opens once
    EXPECT_TRUE(tracker.table({}, false, 102).empty());       // a table read only in part closes nothing
    // A complete table without the socket closes the flow. The counts are those of the table at
    // 101, 7000 and 5000, not the 10 and 20 it opened with.
    events = tracker.table({}, true, 103);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, NtsEvent::closed);
    EXPECT_EQ(events[0].source, 1);
    EXPECT_EQ(events[0].rx, 7000u);
    EXPECT_EQ(events[0].tx, 5000u);
    EXPECT_EQ(events[0].hadAddress, 1);
    EXPECT_EQ(events[0].pid, 4242);
    EXPECT_EQ(holders.asked.size(), 1u);  // the owner was looked for once
    EXPECT_EQ(tracker.flows(), 0u);
}

TEST(FlowTracker, OwnersAreLookedForOnceForAllNewSocketsOfThisUser) {
    Holders holders;
    holders.known[11] = {10, 1, "a"};
    holders.known[12] = {20, 2, "b"};
    auto tracker = holders.tracker();
    auto other = tcp(3, 13);
    other.uid = 0;
    auto events = tracker.table({tcp(1, 11), tcp(2, 12), other, tcp(4, 14)}, true, 1);
    ASSERT_EQ(holders.asked.size(), 1u);
    // Inode 13 is left out because its socket belongs to uid 0; 14 is asked for though no owner is
    // known.
    EXPECT_EQ(holders.asked[0], (std::unordered_set<std::uint64_t>{11, 12, 14}));
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].pid, 10);
    EXPECT_EQ(events[1].pid, 20);
    EXPECT_EQ(events[2].pid, 0);  // another user's
    EXPECT_EQ(events[2].process, "");
    EXPECT_EQ(events[3].pid, 0);  // not found: not looked for again
    EXPECT_EQ(events[3].source, 4);

    // The holder of a socket is fixed when it is first seen, even when its pid changes hands.
    holders.known[14] = {30, 3, "c"};
    // Were the holders looked up again, flow 1 would turn to pid 99 and a second set would appear
    // in asked.
    holders.known[11] = {99, 9, "z"};
    tracker.table({tcp(1, 11), tcp(2, 12), other, tcp(4, 14)}, true, 2);
    EXPECT_EQ(holders.asked.size(), 1u);
    auto open = tracker.snapshot(10);
    ASSERT_EQ(open.size(), 4u);
    for (const auto& e : open)
        if (e.source == 1) {
            EXPECT_EQ(e.pid, 10);
        }
}

TEST(FlowTracker, TimeWaitListenAndSocketsWithoutInodeAreNoFlows) {
    Holders holders;
    auto tracker = holders.tracker();
    auto waiting = tcp(1, 11);
    waiting.state = SockDiag::tcpTimeWait;
    auto listening = tcp(2, 12);
    listening.state = SockDiag::tcpListen;
    // An inode of 0 means no file refers to the socket, so there is no holder to look for.
    auto orphan = tcp(3, 0);
    EXPECT_TRUE(tracker.table({waiting, listening, orphan}, true, 1).empty());
    EXPECT_EQ(tracker.flows(), 0u);
    EXPECT_TRUE(holders.asked.empty());
}

TEST(FlowTracker, AFlowWithoutAnAddressOnlyClosesAndOneThatGetsItLaterOpensThen) {
    Holders holders;
    auto tracker = holders.tracker();
    auto silent = udp(1, 11);
    auto later = udp(2, 12);
    EXPECT_TRUE(tracker.table({silent, later}, true, 1).empty());
    later.remote = {10, 0, 0, 1};
    later.remotePort = 53;
    auto events = tracker.table({silent, later}, true, 2);
    ASSERT_EQ(events.size(), 1u);
    // The number is given at first sight, not at opening: the second socket in the table of time 1
    // is still source 2 when its address comes.
    EXPECT_EQ(events[0].source, 2);
    EXPECT_EQ(events[0].proto, 17);
    EXPECT_EQ(events[0].rx, 0u);
    // The silent flow closes without ever having opened; its hadAddress of 0 tells whoever gets
    // the event that no open went before.
    events = tracker.table({}, true, 3);
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        EXPECT_EQ(e.kind, NtsEvent::closed);
        EXPECT_EQ(e.hadAddress, e.source == 2 ? 1 : 0);
        EXPECT_EQ(e.family, e.source == 2 ? 4 : 0);
    }
}

TEST(FlowTracker, MappedAndPlainIpv6Addresses) {
    Holders holders;
    auto tracker = holders.tracker();
    auto mapped = tcp(1, 11);
    mapped.family = AF_INET6;
    // An IPv4 address mapped into IPv6: ten zero bytes, two of 0xff, then 8.8.4.4. It is reported
    // as family 4 with the address moved to the first four bytes and the rest zero.
    mapped.remote = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 8, 8, 4, 4};
    auto six = tcp(2, 12);
    six.family = AF_INET6;
    six.remote = {0x20, 0x01, 0x48, 0x60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x88, 0x88};
    auto events = tracker.table({mapped, six}, true, 1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].family, 4);
    EXPECT_EQ(events[0].address, (std::array<std::uint8_t, 16>{8, 8, 4, 4}));
    EXPECT_EQ(events[1].family, 6);
    EXPECT_EQ(events[1].address, six.remote);
}

TEST(FlowTracker, DestroyReportsCloseWithTheirCountsAndNeverBringAFlowBack) {
    Holders holders;
    holders.known[11] = {10, 1, "a"};
    auto tracker = holders.tracker();
    tracker.table({tcp(1, 11), tcp(2, 12)}, true, 1);

    // Freed between tables: closed with the report's counts (the inode is gone by then).
    auto freed = tcp(1, 0);
    freed.received = 300;
    freed.acked = 4800;
    // The report has inode 0, so only cookie 1 can link it to the open flow; pid 10 comes from the
    // lookup made at the first table.
    auto events = tracker.destroyed(freed, 2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, NtsEvent::closed);
    EXPECT_EQ(events[0].source, 1);
    EXPECT_EQ(events[0].pid, 10);
    EXPECT_EQ(events[0].tx, 4800u);
    // A table read before that report was heard still lists it: it stays closed.
    EXPECT_TRUE(tracker.table({tcp(1, 11), tcp(2, 12)}, true, 3).empty());

    // Missed from a table first, reported after: one close only.
    events = tracker.table({}, true, 4);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, 2);
    EXPECT_TRUE(tracker.destroyed(tcp(2, 0), 5).empty());

    // A flow shorter than a period: opened and closed by its report, without an owner.
    auto brief = tcp(9, 0);
    brief.acked = 5000;
    events = tracker.destroyed(brief, 6);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, NtsEvent::opened);
    // Cookie 9 is new and gets the next number, 3; the repeats of cookies 1 and 2 used none.
    EXPECT_EQ(events[0].source, 3);
    EXPECT_EQ(events[0].pid, 0);
    EXPECT_EQ(events[1].kind, NtsEvent::closed);
    EXPECT_EQ(events[1].tx, 5000u);
    EXPECT_EQ(events[1].hadAddress, 1);
    // A listening socket that goes is no flow.
    auto listener = tcp(10, 0, {0, 0, 0, 0}, 0);
    listener.state = SockDiag::tcpListen;
    EXPECT_TRUE(tracker.destroyed(listener, 7).empty());
}

TEST(FlowTracker, SnapshotHoldsOnlyOpenedFlowsUpToItsLimitAndNumbersContinue) {
    Holders holders;
    auto tracker = holders.tracker(41);
    // Numbering goes on after 41, so the four flows take 42 to 45. The UDP one has no address and
    // so isn't in the snapshot, yet it uses a number, which is why lastSource() gives 45.
    tracker.table({tcp(1, 11), tcp(2, 12), tcp(3, 13), udp(4, 14)}, true, 1);
    EXPECT_EQ(tracker.snapshot(10).size(), 3u);
    EXPECT_EQ(tracker.snapshot(2).size(), 2u);
    for (const auto& e : tracker.snapshot(10)) {
        EXPECT_EQ(e.kind, NtsEvent::opened);
        EXPECT_GE(e.source, 42);
    }
    EXPECT_EQ(tracker.lastSource(), 45);
}

}  // namespace
}  // namespace flowTrackerTest
