#pragma once
// The TCP sockets of the proc file system's socket tables (net/tcp and net/tcp6 under
// the given root): the listening ones, with the inode that ties each to the processes
// holding it, and the user who owns the socket at the other end of a local connection.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace ProcSockets {

struct ListeningSocket {
    std::uint64_t inode = 0;
    // Local port in host byte order.
    int port = 0;
    bool ipv6 = false;
    // The local address in network byte order; an IPv4 address fills the first 4 bytes.
    std::array<std::uint8_t, 16> address{};

    // Bound to 127.0.0.1 exactly (IPv4, or IPv4 mapped into IPv6), or to ::1 exactly.
    bool localOnly() const;
};

// The sockets in state LISTEN (0A) of one table's text, in table order.
std::vector<ListeningSocket> parseTable(std::string_view text, bool ipv6);

// The listening sockets of <root>/net/tcp, then <root>/net/tcp6; a table that cannot be
// read adds nothing.
std::vector<ListeningSocket> listeningTcp(const std::filesystem::path& root);

// One end of a TCP connection: an address (network byte order; IPv4 in the first 4
// bytes) and a port in host byte order.
struct Endpoint {
    std::array<std::uint8_t, 16> address{};
    bool ipv6 = false;
    int port = 0;
};

// The uid in the row of one table's text whose local end is `local` and remote end
// `remote`, whatever its state; an IPv4 end also matches its IPv4-mapped form in the
// IPv6 table. Absent when no row has that pair.
std::optional<std::uint32_t> ownerInTable(std::string_view text, bool ipv6, const Endpoint& local, const Endpoint& remote);

// The user owning the socket whose own end is `local` and whose peer is `remote`: for a
// connection accepted on this machine, pass the accepted socket's remote end as `local`
// and its local end as `remote`. Looks in net/tcp, then net/tcp6; absent when neither
// has the pair (the connection has ended, or its socket is in another network namespace).
std::optional<std::uint32_t> ownerOf(const std::filesystem::path& root, const Endpoint& local, const Endpoint& remote);

}  // namespace ProcSockets
