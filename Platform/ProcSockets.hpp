#pragma once
// The proc file system's socket tables (net/tcp, net/tcp6, net/udp, net/udp6 under the
// given root, which is "/proc" for the reader's network namespace or "/proc/<pid>" for a
// process's): their rows, the listening TCP sockets among them, with the inode that ties
// each to the processes holding it, and the user who owns the socket at the other end of a
// local connection.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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

// One row of a table. Addresses in network byte order, an IPv4 address in the first 4
// bytes; ports in host byte order.
struct Row {
    std::uint64_t inode = 0;
    // The kernel's state number ("st", hexadecimal in the table): 01 established, 0A listen, ...
    int state = 0;
    std::uint32_t uid = 0;
    bool ipv6 = false;
    std::array<std::uint8_t, 16> local{};
    int localPort = 0;
    std::array<std::uint8_t, 16> remote{};
    int remotePort = 0;
};

inline constexpr int established = 0x01;
inline constexpr int listen = 0x0A;

// The rows of one table's text, in table order; a row that does not read is left out.
std::vector<Row> parseRows(std::string_view text, bool ipv6);

// The rows of <root>/net/<name> ("tcp", "udp6", ...); none when it cannot be read.
std::vector<Row> rows(const std::filesystem::path& root, const std::string& name);

// The sockets in state LISTEN (0A) of one table's text, in table order.
std::vector<ListeningSocket> parseTable(std::string_view text, bool ipv6);

// The listening sockets of <root>/net/tcp, then <root>/net/tcp6; a table that cannot be
// read adds nothing.
std::vector<ListeningSocket> listeningTcp(const std::filesystem::path& root);
// The same for one of the two tables.
std::vector<ListeningSocket> listeningTcp(const std::filesystem::path& root, bool ipv6);

// One end of a TCP connection: an address (network byte order; IPv4 in the first 4
// bytes) and a port in host byte order.
struct Endpoint {
    std::array<std::uint8_t, 16> address{};
    bool ipv6 = false;
    int port = 0;
};

// The user owning the socket whose own end is `local` and whose peer is `remote`, whatever
// its state: for a connection accepted on this machine, pass the accepted socket's remote end
// as `local` and its local end as `remote`. Looks in <root>/net/tcp, then net/tcp6, where an
// IPv4 end also matches its IPv4-mapped form. Absent when neither has the pair (the connection
// has ended, or its socket is in another network namespace).
std::optional<std::uint32_t> ownerOf(const std::filesystem::path& root, const Endpoint& local, const Endpoint& remote);

}  // namespace ProcSockets
