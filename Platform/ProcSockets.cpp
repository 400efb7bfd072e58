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
    size_t words32 = ipv6 ? 4 : 1;
    if (hex.size() != words32 * 8) return false;
    for (size_t w = 0; w < words32; ++w) {
        auto value = TextFile::wholeNumber<std::uint32_t>(hex.substr(w * 8, 8), 16);
        if (!value) return false;
        std::memcpy(out.data() + w * 4, &*value, 4);
    }
    return true;
}

// "ADDRESS:PORT" of a table as an end; false when it is not one.
bool parseEnd(std::string_view text, bool ipv6, Endpoint& out) {
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return false;
    auto port = TextFile::wholeNumber<std::uint16_t>(text.substr(colon + 1), 16);
    if (!port || !parseAddress(text.substr(0, colon), ipv6, out.address)) return false;
    out.ipv6 = ipv6;
    out.port = *port;
    return true;
}

// The same end, an IPv4 one written as IPv4 mapped into IPv6 when the table is the IPv6 one.
bool sameEnd(const Endpoint& row, const Endpoint& wanted) {
    if (row.port != wanted.port) return false;
    if (row.ipv6 == wanted.ipv6) return std::memcmp(row.address.data(), wanted.address.data(), wanted.ipv6 ? 16 : 4) == 0;
    if (!row.ipv6) return false;
    static constexpr std::array<std::uint8_t, 12> mappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(row.address.data(), mappedPrefix.data(), 12) == 0 &&
           std::memcmp(row.address.data() + 12, wanted.address.data(), 4) == 0;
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

std::vector<ListeningSocket> parseTable(std::string_view text, bool ipv6) {
    // "  sl  local_address rem_address   st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode ..."
    std::vector<ListeningSocket> out;
    for (std::string_view line : TextFile::lines(TextFile::afterFirstLine(text))) {
        auto f = TextFile::words(line);
        if (f.size() < 10 || f[3] != "0A") continue;  // 0A: LISTEN
        size_t colon = f[1].rfind(':');
        if (colon == std::string_view::npos) continue;
        ListeningSocket s;
        s.ipv6 = ipv6;
        auto port = TextFile::wholeNumber<std::uint16_t>(f[1].substr(colon + 1), 16);
        auto inode = TextFile::wholeNumber<std::uint64_t>(f[9]);
        if (!port || !inode) continue;
        if (!parseAddress(f[1].substr(0, colon), ipv6, s.address)) continue;
        s.port = *port;
        s.inode = *inode;
        out.push_back(s);
    }
    return out;
}

std::optional<std::uint32_t> ownerInTable(std::string_view text, bool ipv6, const Endpoint& local, const Endpoint& remote) {
    for (std::string_view line : TextFile::lines(TextFile::afterFirstLine(text))) {
        auto f = TextFile::words(line);
        if (f.size() < 10) continue;
        Endpoint rowLocal, rowRemote;
        if (!parseEnd(f[1], ipv6, rowLocal) || !parseEnd(f[2], ipv6, rowRemote)) continue;
        if (!sameEnd(rowLocal, local) || !sameEnd(rowRemote, remote)) continue;
        if (auto uid = TextFile::wholeNumber<std::uint32_t>(f[7])) return *uid;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> ownerOf(const std::filesystem::path& root, const Endpoint& local, const Endpoint& remote) {
    if (auto text = Files::read(root / "net" / "tcp"); text && !local.ipv6)
        if (auto uid = ownerInTable(*text, false, local, remote)) return uid;
    if (auto text = Files::read(root / "net" / "tcp6")) return ownerInTable(*text, true, local, remote);
    return std::nullopt;
}

std::vector<ListeningSocket> listeningTcp(const std::filesystem::path& root) {
    std::vector<ListeningSocket> out;
    if (auto text = Files::read(root / "net" / "tcp")) out = parseTable(*text, false);
    if (auto text = Files::read(root / "net" / "tcp6")) {
        auto six = parseTable(*text, true);
        out.insert(out.end(), six.begin(), six.end());
    }
    return out;
}

}  // namespace ProcSockets
