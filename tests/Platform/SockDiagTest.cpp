/*
 * Builds netlink dump replies in memory, byte by byte, and checks what SockDiag::parse makes of
 * them; the last test checks the request that SockDiag::dumpRequest builds. A Message lays out one
 * socket's record with its attributes, and its static header() puts the netlink header in front of
 * any body, so done() and the error test share it. Each piece is appended to one byte vector,
 * which then stands for what a single read returned. No netlink socket is opened, so the results
 * do not depend on the machine's own connections.
 */
#include "Platform/SockDiag.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>

#include <cstring>

namespace sockDiagTest {
namespace {

// The bytes the kernel sends for one socket, with the attributes given.
struct Message {
    std::uint8_t family = AF_INET;
    std::uint8_t state = 1;
    std::uint32_t cookieLow = 0;
    std::uint32_t cookieHigh = 0;
    std::uint32_t uid = 1000;
    std::uint32_t inode = 777;
    std::uint8_t remote[16] = {};
    std::uint16_t remotePort = 0;
    std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>> attributes;

    // Puts the record and its attributes together in `body` first, because the netlink header in
    // front of them must carry their full length.
    void append(std::vector<std::uint8_t>& out) const {
        inet_diag_msg m{};
        m.idiag_family = family;
        m.idiag_state = state;
        m.id.idiag_cookie[0] = cookieLow;
        m.id.idiag_cookie[1] = cookieHigh;
        m.idiag_uid = uid;
        m.idiag_inode = inode;
        // An IPv4 address fills only the first 4 of the 16 bytes; the rest stay zero from `m{}`.
        std::memcpy(m.id.idiag_dst, remote, family == AF_INET6 ? 16 : 4);
        // Ports travel in network byte order: 443 goes out as the bytes 01 BB.
        m.id.idiag_dport = htons(remotePort);
        m.id.idiag_sport = htons(40000);
        std::vector<std::uint8_t> body(NLMSG_ALIGN(sizeof m));
        std::memcpy(body.data(), &m, sizeof m);
        for (const auto& [type, data] : attributes) {
            // nla_len counts the attribute's header and data but not its padding. One byte of data
            // gives 4 + 1 = 5, while the attribute takes up 8 bytes of the body.
            nlattr a{static_cast<std::uint16_t>(NLA_HDRLEN + data.size()), type};
            std::size_t at = body.size();
            body.resize(at + NLA_ALIGN(a.nla_len));
            std::memcpy(body.data() + at, &a, sizeof a);
            std::memcpy(body.data() + at + NLA_HDRLEN, data.data(), data.size());
        }
        header(out, SOCK_DIAG_BY_FAMILY, body);
    }

    static void header(std::vector<std::uint8_t>& out, std::uint16_t type, const std::vector<std::uint8_t>& body) {
        nlmsghdr h{};
        h.nlmsg_len = static_cast<std::uint32_t>(NLMSG_HDRLEN + body.size());
        h.nlmsg_type = type;
        // An offset and not a pointer, since the resize may move the buffer. The resize also
        // zeroes the padding, which nlmsg_len leaves out.
        std::size_t at = out.size();
        out.resize(at + NLMSG_ALIGN(h.nlmsg_len));
        std::memcpy(out.data() + at, &h, sizeof h);
        std::memcpy(out.data() + at + NLMSG_HDRLEN, body.data(), body.size());
    }
};

// A tcp_info with the two byte counts set, cut to `size` bytes. Older kernels have a shorter
// struct, so a reader has to go by the length it is given.
std::vector<std::uint8_t> tcpInfo(std::uint64_t received, std::uint64_t acked, std::size_t size = sizeof(tcp_info)) {
    tcp_info info{};
    info.tcpi_bytes_received = received;
    info.tcpi_bytes_acked = acked;
    std::vector<std::uint8_t> bytes(sizeof info);
    std::memcpy(bytes.data(), &info, sizeof info);
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> done() {
    std::vector<std::uint8_t> out;
    Message::header(out, NLMSG_DONE, std::vector<std::uint8_t>(4, 0));
    return out;
}

// `protocol` is the one the dump was asked for; it applies to each socket whose message carries no
// protocol attribute.
SockDiag::Batch parse(const std::vector<std::uint8_t>& bytes, int protocol = IPPROTO_TCP) {
    return SockDiag::parse(std::span<const std::uint8_t>(bytes.data(), bytes.size()), protocol);
}

TEST(SockDiagParse, ReadsTheSocketsOfOneReadAndItsEnd) {
    std::vector<std::uint8_t> bytes;
    Message tcp;
    tcp.cookieLow = 0x89abcdef;
    tcp.cookieHigh = 0x01234567;
    std::uint8_t addr[4] = {93, 184, 216, 34};
    std::memcpy(tcp.remote, addr, 4);
    tcp.remotePort = 443;
    tcp.attributes = {{INET_DIAG_INFO, tcpInfo(9000, 5000)}};
    tcp.append(bytes);
    Message six;
    six.family = AF_INET6;
    six.inode = 778;
    std::uint8_t v6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::memcpy(six.remote, v6, 16);
    six.remotePort = 53;
    // A single byte of data, so this attribute also takes the reader through a padded length.
    six.attributes = {{INET_DIAG_PROTOCOL, {IPPROTO_UDP}}};
    six.append(bytes);
    auto end = done();
    bytes.insert(bytes.end(), end.begin(), end.end());

    auto batch = parse(bytes);
    EXPECT_TRUE(batch.done);
    EXPECT_EQ(batch.error, 0);
    ASSERT_EQ(batch.sockets.size(), 2u);
    const auto& a = batch.sockets[0];
    EXPECT_EQ(a.cookie, 0x0123456789abcdefull);  // high half second
    EXPECT_EQ(a.protocol, IPPROTO_TCP);
    EXPECT_EQ(a.uid, 1000u);
    EXPECT_EQ(a.inode, 777u);
    EXPECT_EQ(a.remotePort, 443);
    EXPECT_EQ(a.localPort, 40000);
    EXPECT_EQ(std::memcmp(a.remote.data(), addr, 4), 0);
    EXPECT_TRUE(a.hasRemote());
    EXPECT_TRUE(a.hasCounts);
    EXPECT_EQ(a.received, 9000u);
    EXPECT_EQ(a.acked, 5000u);
    const auto& b = batch.sockets[1];
    EXPECT_EQ(b.family, AF_INET6);
    EXPECT_EQ(b.protocol, IPPROTO_UDP);  // the message's own protocol wins over the dump's
    EXPECT_EQ(std::memcmp(b.remote.data(), v6, 16), 0);
    EXPECT_EQ(b.remotePort, 53);
    EXPECT_FALSE(b.hasCounts);
}

TEST(SockDiagParse, CountsOnlyFromARecordLongEnoughToHoldThem) {
    std::vector<std::uint8_t> bytes;
    Message old;
    // bytes_acked comes before bytes_received in tcp_info, so a record cut where bytes_acked
    // starts holds neither count.
    old.attributes = {{INET_DIAG_INFO, tcpInfo(9000, 5000, offsetof(tcp_info, tcpi_bytes_acked))}};
    old.append(bytes);
    Message udp;  // a UDP socket's record never counts as bytes
    udp.attributes = {{INET_DIAG_INFO, tcpInfo(9000, 5000)}};
    udp.append(bytes);
    auto tcp = parse(bytes);
    ASSERT_EQ(tcp.sockets.size(), 2u);
    EXPECT_FALSE(tcp.sockets[0].hasCounts);
    // The remote address and port were left all zero, which reads as having no remote end.
    EXPECT_FALSE(tcp.sockets[0].hasRemote());
    // The same bytes again as a UDP dump. The second socket's record is full length, so here it is
    // the protocol and not the size that keeps the counts out.
    auto asUdp = parse(bytes, IPPROTO_UDP);
    EXPECT_FALSE(asUdp.sockets[1].hasCounts);
    EXPECT_EQ(asUdp.sockets[1].acked, 0u);
    EXPECT_FALSE(tcp.done);  // no end yet: the dump goes on in the next read
}

TEST(SockDiagParse, AnErrorEndsTheDumpAndACutMessageIsLeftOut) {
    std::vector<std::uint8_t> bytes;
    nlmsgerr error{};
    // The kernel reports errors as negative errno values; the batch gives the positive one.
    error.error = -ENOENT;
    std::vector<std::uint8_t> body(sizeof error);
    std::memcpy(body.data(), &error, sizeof error);
    Message::header(bytes, NLMSG_ERROR, body);
    auto failed = parse(bytes);
    EXPECT_TRUE(failed.done);
    EXPECT_EQ(failed.error, ENOENT);

    std::vector<std::uint8_t> cut;
    Message whole;
    whole.append(cut);
    whole.append(cut);
    // Each message is 16 + 72 = 88 bytes. Of the 176 bytes 168 remain, so the second header
    // announces 88 where only 80 are left.
    cut.resize(cut.size() - 8);
    EXPECT_EQ(parse(cut).sockets.size(), 1u);
}

TEST(SockDiagParse, TheDumpRequestAsksForWhatItWasGiven) {
    auto bytes = SockDiag::dumpRequest(AF_INET6, IPPROTO_TCP, SockDiag::flowStates, true, 7);
    ASSERT_EQ(bytes.size(), NLMSG_HDRLEN + sizeof(inet_diag_req_v2));
    nlmsghdr h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(h.nlmsg_type, SOCK_DIAG_BY_FAMILY);
    EXPECT_EQ(h.nlmsg_flags, NLM_F_REQUEST | NLM_F_DUMP);
    EXPECT_EQ(h.nlmsg_seq, 7u);
    inet_diag_req_v2 r{};
    std::memcpy(&r, bytes.data() + NLMSG_HDRLEN, sizeof r);
    EXPECT_EQ(r.sdiag_family, AF_INET6);
    EXPECT_EQ(r.sdiag_protocol, IPPROTO_TCP);
    // Extension n is asked for with bit n - 1; INET_DIAG_INFO is 2, so the mask is 2.
    EXPECT_EQ(r.idiag_ext, 1u << (INET_DIAG_INFO - 1));
    // The states are a mask with one bit for each TCP state number. flowStates leaves out
    // listening and time-wait sockets.
    EXPECT_EQ(r.idiag_states & (1u << SockDiag::tcpListen), 0u);
    EXPECT_EQ(r.idiag_states & (1u << SockDiag::tcpTimeWait), 0u);
    EXPECT_NE(r.idiag_states & (1u << SockDiag::tcpEstablished), 0u);
    auto plain = SockDiag::dumpRequest(AF_INET, IPPROTO_UDP, SockDiag::allStates, false, 8);
    std::memcpy(&r, plain.data() + NLMSG_HDRLEN, sizeof r);
    EXPECT_EQ(r.idiag_ext, 0u);
}

}  // namespace
}  // namespace sockDiagTest
