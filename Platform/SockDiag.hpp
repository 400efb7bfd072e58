#pragma once
// The kernel's socket table as NETLINK_SOCK_DIAG gives it: a dump request for one address
// family and protocol, and the parser of what comes back, both from dumps and from the
// destroy groups (SKNLGRP_INET{,6}_{TCP,UDP}_DESTROY), which tell of each socket as it is
// freed, with its last counters. The parser is a pure function of the bytes of one read,
// so tests need no kernel; `Channel` is the socket that carries them.

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace SockDiag {

class SockDiagError : public std::runtime_error {
public:
    SockDiagError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    // The errno the kernel answered (or the socket call failed with); -1 without netlink.
    int code() const { return code_; }

private:
    int code_ = 0;
};

// TCP states as the kernel numbers them (include/net/tcp_states.h).
inline constexpr int tcpEstablished = 1;
inline constexpr int tcpTimeWait = 6;
inline constexpr int tcpListen = 10;

// Every state but LISTEN and TIME_WAIT: the sockets that carry (or carried) a flow.
inline constexpr std::uint32_t flowStates = 0xffffffffu & ~(1u << tcpListen) & ~(1u << tcpTimeWait);
inline constexpr std::uint32_t allStates = 0xffffffffu;

// The destroy groups (SKNLGRP_*), numbered as the kernel numbers them.
inline constexpr unsigned tcp4DestroyGroup = 1;
inline constexpr unsigned udp4DestroyGroup = 2;
inline constexpr unsigned tcp6DestroyGroup = 3;
inline constexpr unsigned udp6DestroyGroup = 4;

struct Socket {
    int family = 0;    // AF_INET or AF_INET6
    int protocol = 0;  // IPPROTO_TCP or IPPROTO_UDP
    int state = 0;
    std::uint64_t cookie = 0;
    std::uint32_t uid = 0;
    std::uint64_t inode = 0;
    // Addresses in network byte order, IPv4 in the first 4 bytes; ports in host order.
    std::array<std::uint8_t, 16> local{};
    std::uint16_t localPort = 0;
    std::array<std::uint8_t, 16> remote{};
    std::uint16_t remotePort = 0;
    // tcpi_bytes_received and tcpi_bytes_acked of INET_DIAG_INFO, when it came and was
    // long enough to hold them.
    bool hasCounts = false;
    std::uint64_t received = 0;
    std::uint64_t acked = 0;

    // The remote address is not all zeros.
    bool hasRemote() const;
};

struct Batch {
    std::vector<Socket> sockets;
    // NLMSG_DONE came: the dump is complete.
    bool done = false;
    // The errno of an NLMSG_ERROR that ends the dump (its positive value); 0 without one.
    int error = 0;
};

// The bytes of one dump request (inet_diag_req_v2) for `family` and `protocol`, sockets in
// `states`; `withInfo` asks for INET_DIAG_INFO.
std::vector<std::uint8_t> dumpRequest(int family, int protocol, std::uint32_t states, bool withInfo,
                                      std::uint32_t sequence);

// Parses the netlink messages of one read. A socket whose message names no protocol
// (INET_DIAG_PROTOCOL) gets `protocol`. Messages cut short are skipped.
Batch parse(std::span<const std::uint8_t> bytes, int protocol);

// A NETLINK_SOCK_DIAG socket, closed with the object.
class Channel {
public:
    // Throws SockDiagError (code -1 when the kernel has no such netlink family).
    Channel();
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Dumps `family`/`protocol`. Throws SockDiagError with the kernel's errno when it
    // refuses (ENOENT: no diag module for it, EAFNOSUPPORT, EPERM, ...).
    std::vector<Socket> dump(int family, int protocol, std::uint32_t states, bool withInfo);

    // Joins the destroy groups it may; the groups joined (as a mask of 1 << (group - 1)).
    unsigned joinDestroyGroups();
    int descriptor() const { return fd_; }
    // Reads what the destroy groups sent without blocking; true in `lost` when the socket's
    // buffer ran over and messages were dropped.
    std::vector<Socket> drainDestroyed(bool& lost);

private:
    int fd_ = -1;
    std::uint32_t sequence_ = 1;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace SockDiag
