/*
 * Lists the kernel's sockets and collects reports of closed ones over a sock_diag netlink socket.
 * Channel::dump sends the bytes of dumpRequest and receives until the end mark, while
 * drainDestroyed takes whatever reports wait after joinDestroyGroups has subscribed. Both hand
 * each datagram to parse, which splits it into messages and has socketOf decode the socket
 * records. The receive buffer belongs to the Channel and is overwritten by each receive, so the
 * decoded sockets are copies.
 */
#include "Platform/SockDiag.hpp"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

namespace SockDiag {

// Named, so that a build that joins files keeps it apart from other files' helpers.
namespace sockDiagParts {

// Copies instead of casting, since the bytes need not be aligned for T. The caller must have
// checked that the whole T lies within the bytes.
template <class T> T readAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Sets both counts or neither: the record must reach the end of both 8-byte fields.
void readCounts(std::span<const std::uint8_t> info, Socket& socket) {
    constexpr std::size_t acked = offsetof(tcp_info, tcpi_bytes_acked);
    constexpr std::size_t received = offsetof(tcp_info, tcpi_bytes_received);
    // An older kernel sends a shorter record: then it has no byte counts.
    if (info.size() < acked + 8 || info.size() < received + 8) return;
    socket.hasCounts = true;
    socket.acked = readAt<std::uint64_t>(info, acked);
    socket.received = readAt<std::uint64_t>(info, received);
}

// Decodes the fixed record, then the attributes behind it; a payload too short for the record
// gives nothing. The protocol passed in holds unless an attribute names another.
std::optional<Socket> socketOf(std::span<const std::uint8_t> payload, int protocol) {
    if (payload.size() < sizeof(inet_diag_msg)) return std::nullopt;
    auto message = readAt<inet_diag_msg>(payload, 0);
    Socket s;
    s.family = message.idiag_family;
    s.protocol = protocol;
    s.state = message.idiag_state;
    // The cookie comes as two 32-bit halves, low half first: {5, 1} gives 4294967301.
    s.cookie = static_cast<std::uint64_t>(message.id.idiag_cookie[0]) |
               (static_cast<std::uint64_t>(message.id.idiag_cookie[1]) << 32);
    s.uid = message.idiag_uid;
    s.inode = message.idiag_inode;
    std::size_t length = s.family == AF_INET6 ? 16 : 4;
    std::memcpy(s.local.data(), message.id.idiag_src, length);
    std::memcpy(s.remote.data(), message.id.idiag_dst, length);
    // Ports come in network byte order.
    s.localPort = ntohs(message.id.idiag_sport);
    s.remotePort = ntohs(message.id.idiag_dport);

    std::size_t offset = NLMSG_ALIGN(sizeof(inet_diag_msg));
    while (offset + NLA_HDRLEN <= payload.size()) {
        auto attribute = readAt<nlattr>(payload, offset);
        // A length below the header's could keep the loop on the same spot, and one past the end
        // would read outside the payload.
        if (attribute.nla_len < NLA_HDRLEN || offset + attribute.nla_len > payload.size()) break;
        auto data = payload.subspan(offset + NLA_HDRLEN, attribute.nla_len - NLA_HDRLEN);
        // The mask removes the flag bits that share this field with the type.
        switch (attribute.nla_type & NLA_TYPE_MASK) {
        case INET_DIAG_PROTOCOL:
            if (!data.empty()) s.protocol = data[0];
            break;
        case INET_DIAG_INFO:
            readCounts(data, s);
            break;
        default:
            break;
        }
        // Attributes start on 4-byte boundaries: one of length 5 moves the offset by 8.
        offset += NLA_ALIGN(attribute.nla_len);
    }
    // Decided after the loop, because the protocol attribute may come after the info record.
    if (s.protocol != IPPROTO_TCP) {
        // Only TCP's record holds byte counts.
        s.hasCounts = false;
        s.received = s.acked = 0;
    }
    return s;
}

}  // namespace sockDiagParts

using namespace sockDiagParts;

// An all-zero address means the socket has no peer.
bool Socket::hasRemote() const {
    for (std::uint8_t b : remote)
        if (b != 0) return true;
    return false;
}

std::vector<std::uint8_t> dumpRequest(int family, int protocol, std::uint32_t states, bool withInfo,
                                      std::uint32_t sequence) {
    // Zeroed as a whole, so the fields not set below are sent as 0.
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = sequence;
    message.request.sdiag_family = static_cast<std::uint8_t>(family);
    message.request.sdiag_protocol = static_cast<std::uint8_t>(protocol);
    message.request.idiag_states = states;
    // Extensions are numbered from 1, so number n is asked for with bit n - 1.
    if (withInfo) message.request.idiag_ext = 1u << (INET_DIAG_INFO - 1);
    std::vector<std::uint8_t> bytes(sizeof message);
    std::memcpy(bytes.data(), &message, sizeof message);
    return bytes;
}

// One datagram can hold several messages. A malformed length ends the loop and keeps the sockets
// decoded so far.
Batch parse(std::span<const std::uint8_t> bytes, int protocol) {
    Batch batch;
    std::size_t offset = 0;
    while (offset + NLMSG_HDRLEN <= bytes.size()) {
        auto header = readAt<nlmsghdr>(bytes, offset);
        if (header.nlmsg_len < NLMSG_HDRLEN || offset + header.nlmsg_len > bytes.size()) break;
        auto payload = bytes.subspan(offset + NLMSG_HDRLEN, header.nlmsg_len - NLMSG_HDRLEN);
        if (header.nlmsg_type == NLMSG_DONE) {
            batch.done = true;
        } else if (header.nlmsg_type == NLMSG_ERROR) {
            if (payload.size() >= sizeof(int)) {
                int error = readAt<int>(payload, 0);
                // An error message with code 0 is an acknowledgement, not a failure. The kernel
                // sends negative errno values: -2 is stored as 2.
                if (error != 0) {
                    batch.error = error < 0 ? -error : error;
                    batch.done = true;
                }
            }
        } else if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY) {
            if (auto s = socketOf(payload, protocol)) batch.sockets.push_back(*s);
        }
        offset += NLMSG_ALIGN(header.nlmsg_len);
    }
    return batch;
}

Channel::Channel() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)), buffer_(64 << 10) {
    if (fd_ < 0) {
        // errno is saved first, as building the message could change it. Code -1 marks a kernel
        // without this netlink family; other failures keep their errno.
        int code = errno;
        bool absent = code == EAFNOSUPPORT || code == EPROTONOSUPPORT;
        throw SockDiagError(std::string("netlink socket: ") + std::strerror(code), absent ? -1 : code);
    }
}

Channel::~Channel() { ::close(fd_); }

// Blocks until the kernel marks the dump as done, since the list usually spans several datagrams.
// An error part way throws and drops the sockets gathered so far.
std::vector<Socket> Channel::dump(int family, int protocol, std::uint32_t states, bool withInfo) {
    std::uint32_t sequence = sequence_++;
    auto request = dumpRequest(family, protocol, states, withInfo, sequence);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do {
        sent = ::sendto(fd_, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        int code = errno;
        throw SockDiagError(std::string("sock_diag request: ") + std::strerror(code), code);
    }
    std::vector<Socket> out;
    for (;;) {
        ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int code = errno;
            throw SockDiagError(std::string("sock_diag answer: ") + std::strerror(code), code);
        }
        if (n == 0) throw SockDiagError("sock_diag answer: ended early", EIO);
        Batch batch = parse(std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(n)), protocol);
        if (batch.error != 0) throw SockDiagError(std::string("sock_diag: ") + std::strerror(batch.error), batch.error);
        out.insert(out.end(), batch.sockets.begin(), batch.sockets.end());
        if (batch.done) return out;
    }
}

// Returns the joined groups as a mask, group n as bit n - 1, so group 3 adds 4. A refused group is
// just missing from the mask; 0 means that no reports will come.
unsigned Channel::joinDestroyGroups() {
    // The kernel sends its reports from port 0, and a socket not bound yet has port 0 too,
    // which counts as the sender: bind first, so that the kernel picks a port of its own.
    sockaddr_nl own{};
    own.nl_family = AF_NETLINK;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) return 0;
    unsigned joined = 0;
    for (unsigned group : {tcp4DestroyGroup, udp4DestroyGroup, tcp6DestroyGroup, udp6DestroyGroup}) {
        int number = static_cast<int>(group);
        if (::setsockopt(fd_, SOL_NETLINK, NETLINK_ADD_MEMBERSHIP, &number, sizeof number) == 0)
            joined |= 1u << (group - 1);
    }
    if (joined != 0) {
        // A burst of closes must not run the socket over before the next drain.
        int size = 4 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    return joined;
}

// Reads without blocking until nothing is waiting, so it can be called at any time.
std::vector<Socket> Channel::drainDestroyed(bool& lost) {
    std::vector<Socket> out;
    lost = false;
    for (;;) {
        ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // The kernel dropped reports because the socket was full. Those still queued remain
            // readable, so the loop goes on and the caller learns of the gap through lost.
            if (errno == ENOBUFS) {
                lost = true;
                continue;
            }
            // Usually EAGAIN, the queue being empty; other errors also end the drain with what was
            // gathered.
            return out;
        }
        if (n == 0) return out;
        // There is no requested protocol here, so 0 is passed and the protocol attribute of each
        // report decides; without it the counts are cleared.
        Batch batch = parse(std::span<const std::uint8_t>(buffer_.data(), static_cast<std::size_t>(n)), 0);
        out.insert(out.end(), batch.sockets.begin(), batch.sockets.end());
    }
}

}  // namespace SockDiag
