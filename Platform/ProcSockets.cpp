/*
 * Turns the kernel's TCP socket tables under `<root>/net` into rows, and answers from them which
 * TCP sockets listen and which user owns a connection. Text goes through one parser, parseRows,
 * which drops any line it cannot read in full; the listening list and the owner lookup both filter
 * its rows. Addresses are kept as bytes in network order, so they can be compared with memcmp. No
 * state is kept between calls: each one reads the tables again.
 */
#include "Platform/ProcSockets.hpp"

#include "Platform/Files.hpp"
#include "Platform/TextFile.hpp"

#include <cstring>
#include <optional>

namespace ProcSockets {

namespace {

// The kernel prints each 32-bit word of the address as the number it holds in memory,
// so writing the number back to memory on this machine gives the bytes in network order.
bool parseAddress(std::string_view hex, bool ipv6, std::array<std::uint8_t, 16>& out) {
    // An IPv4 address fills only the first 4 bytes of `out`, so comparisons of IPv4 addresses must
    // stop there.
    size_t words32 = ipv6 ? 4 : 1;
    if (hex.size() != words32 * 8) return false;
    for (size_t w = 0; w < words32; ++w) {
        auto value = TextFile::wholeNumber<std::uint32_t>(hex.substr(w * 8, 8), 16);
        if (!value) return false;
        std::memcpy(out.data() + w * 4, &*value, 4);
    }
    return true;
}

// The same end, an IPv4 one written as IPv4 mapped into IPv6 when the row is of the IPv6 table.
bool sameEnd(bool rowIpv6, const std::array<std::uint8_t, 16>& address, int port, const Endpoint& wanted) {
    if (port != wanted.port) return false;
    if (rowIpv6 == wanted.ipv6) return std::memcmp(address.data(), wanted.address.data(), wanted.ipv6 ? 16 : 4) == 0;
    // An IPv4 row never matches an IPv6 end, not even a mapped one; only an IPv6 row with an IPv4
    // end goes on to the prefix test.
    if (!rowIpv6) return false;
    static constexpr std::array<std::uint8_t, 12> mappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(address.data(), mappedPrefix.data(), 12) == 0 &&
           std::memcmp(address.data() + 12, wanted.address.data(), 4) == 0;
}

}  // namespace

bool ListeningSocket::localOnly() const {
    static constexpr std::array<std::uint8_t, 4> loopback4{127, 0, 0, 1};
    if (!ipv6) return std::memcmp(address.data(), loopback4.data(), 4) == 0;
    static constexpr std::array<std::uint8_t, 16> loopback6{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr std::array<std::uint8_t, 12> mappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (address == loopback6) return true;
    return std::memcmp(address.data(), mappedPrefix.data(), 12) == 0 && std::memcmp(address.data() + 12, loopback4.data(), 4) == 0;
}

std::vector<Row> parseRows(std::string_view text, bool ipv6) {
    // "  sl  local_address rem_address   st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ..."
    std::vector<Row> out;
    for (std::string_view line : TextFile::lines(TextFile::afterFirstLine(text))) {
        auto f = TextFile::words(line);
        // The queue pair and the timer pair are one word each, which puts uid at index 7 and inode
        // at index 9; a shorter line is skipped.
        if (f.size() < 10) continue;
        size_t localColon = f[1].rfind(':');
        size_t remoteColon = f[2].rfind(':');
        if (localColon == std::string_view::npos || remoteColon == std::string_view::npos) continue;
        Row r;
        r.ipv6 = ipv6;
        // Ports and state are hexadecimal (1F90 is port 8080), while uid and inode are read
        // without a base of 16.
        auto localPort = TextFile::wholeNumber<std::uint16_t>(f[1].substr(localColon + 1), 16);
        auto remotePort = TextFile::wholeNumber<std::uint16_t>(f[2].substr(remoteColon + 1), 16);
        auto state = TextFile::wholeNumber<std::uint8_t>(f[3], 16);
        auto uid = TextFile::wholeNumber<std::uint32_t>(f[7]);
        auto inode = TextFile::wholeNumber<std::uint64_t>(f[9]);
        if (!localPort || !remotePort || !state || !uid || !inode) continue;
        if (!parseAddress(f[1].substr(0, localColon), ipv6, r.local)) continue;
        if (!parseAddress(f[2].substr(0, remoteColon), ipv6, r.remote)) continue;
        r.localPort = *localPort;
        r.remotePort = *remotePort;
        r.state = *state;
        r.uid = *uid;
        r.inode = *inode;
        out.push_back(r);
    }
    return out;
}

std::vector<Row> rows(const std::filesystem::path& root, const std::string& name) {
    // The trailing 6 of a name such as "tcp6" selects the address width; with the wrong width
    // parseAddress would reject every row.
    if (auto text = Files::read(root / "net" / name)) return parseRows(*text, name.ends_with('6'));
    return {};
}

std::vector<ListeningSocket> parseTable(std::string_view text, bool ipv6) {
    std::vector<ListeningSocket> out;
    for (const Row& r : parseRows(text, ipv6)) {
        if (r.state != listen) continue;
        ListeningSocket s;
        s.ipv6 = ipv6;
        s.address = r.local;
        s.port = r.localPort;
        s.inode = r.inode;
        out.push_back(s);
    }
    return out;
}

std::optional<std::uint32_t> ownerOf(const std::filesystem::path& root, const Endpoint& local, const Endpoint& remote) {
    // An IPv4 connection held by an IPv6 socket stands in tcp6 under its mapped address, so that
    // table is searched when tcp has no match.
    for (const char* table : {"tcp", "tcp6"}) {
        for (const Row& r : rows(root, table)) {
            // Both ends must match, since many connections can share one local address and port.
            if (sameEnd(r.ipv6, r.local, r.localPort, local) && sameEnd(r.ipv6, r.remote, r.remotePort, remote)) return r.uid;
        }
    }
    return std::nullopt;
}

std::vector<ListeningSocket> listeningTcp(const std::filesystem::path& root, bool ipv6) {
    // An unreadable table gives an empty list, the same as a table without listeners.
    if (auto text = Files::read(root / "net" / (ipv6 ? "tcp6" : "tcp"))) return parseTable(*text, ipv6);
    return {};
}

std::vector<ListeningSocket> listeningTcp(const std::filesystem::path& root) {
    std::vector<ListeningSocket> out = listeningTcp(root, false);
    auto six = listeningTcp(root, true);
    out.insert(out.end(), six.begin(), six.end());
    return out;
}

}  // namespace ProcSockets
