#pragma once
// The listening TCP sockets of the proc file system's socket tables (net/tcp and
// net/tcp6 under the given root), with the inode that ties each to the processes
// holding it.

#include <array>
#include <cstdint>
#include <filesystem>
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

}  // namespace ProcSockets
