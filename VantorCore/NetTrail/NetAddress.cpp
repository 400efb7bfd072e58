#include "VantorCore/NetTrail/NetAddress.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

namespace {

std::uint64_t bigEndian64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

void putBigEndian64(std::uint64_t v, char* p) {
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<char>(v & 0xFF);
        v >>= 8;
    }
}

// Reads twelve bytes, so the caller checks the length first.
bool isMapped(const unsigned char* p) {
    return std::all_of(p, p + 10, [](unsigned char c) { return c == 0; }) && p[10] == 0xFF && p[11] == 0xFF;
}

// The bits of `first` below the prefix must be zero, because inV4 compares it with an already
// masked value.
struct Block {
    std::uint32_t first;
    int bits;
};

constexpr std::uint32_t v4(unsigned a, unsigned b, unsigned c, unsigned d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

constexpr std::array<Block, 14> nonPublicV4{{
    {v4(0, 0, 0, 0), 8},     {v4(10, 0, 0, 0), 8},     {v4(100, 64, 0, 0), 10},   {v4(127, 0, 0, 0), 8},
    {v4(169, 254, 0, 0), 16}, {v4(172, 16, 0, 0), 12},  {v4(192, 0, 0, 0), 24},    {v4(192, 0, 2, 0), 24},
    {v4(192, 168, 0, 0), 16}, {v4(198, 18, 0, 0), 15},  {v4(198, 51, 100, 0), 24}, {v4(203, 0, 113, 0), 24},
    {v4(224, 0, 0, 0), 4},    {v4(240, 0, 0, 0), 4},
}};

bool inV4(std::uint32_t value, Block b) {
    std::uint32_t mask = b.bits == 0 ? 0 : ~std::uint32_t{0} << (32 - b.bits);
    return (value & mask) == b.first;
}

// Whether the top `bits` (at most 64) of the address's high half equal `prefix`'s.
bool inV6(std::uint64_t high, std::uint64_t prefix, int bits) {
    // `bits` must be at least 1, since a shift by 64 is undefined.
    std::uint64_t mask = ~std::uint64_t{0} << (64 - bits);
    return (high & mask) == prefix;
}

}  // namespace

std::optional<NetAddress> NetAddress::fromBytes(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() == 4)
        return ipv4((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3]);
    if (bytes.size() != 16) return std::nullopt;
    // The last four bytes take the four-byte branch above, so this recursion goes one level deep.
    if (isMapped(p)) return fromBytes(bytes.substr(12));
    return ipv6(bigEndian64(p), bigEndian64(p + 8));
}

std::optional<NetAddress> NetAddress::parse(std::string_view text) {
    if (text.starts_with('[')) {
        std::size_t close = text.find(']');
        // With no closing bracket the text stays whole, and inet_pton then refuses it.
        if (close != std::string_view::npos) text = text.substr(1, close - 1);
    }
    // inet_pton reads up to a terminating zero.
    std::string zeroEnded(text);
    unsigned char buffer[16];
    if (inet_pton(AF_INET, zeroEnded.c_str(), buffer) == 1)
        return fromBytes(std::string_view(reinterpret_cast<const char*>(buffer), 4));
    if (inet_pton(AF_INET6, zeroEnded.c_str(), buffer) == 1)
        return fromBytes(std::string_view(reinterpret_cast<const char*>(buffer), 16));
    return std::nullopt;
}

std::optional<NetAddress> NetAddress::fromEndpoint(std::string_view text) {
    if (!text.starts_with('[') && std::count(text.begin(), text.end(), ':') == 1) text = text.substr(0, text.find(':'));
    return parse(text);
}

std::string NetAddress::bytes() const {
    if (!v6) {
        auto value = static_cast<std::uint32_t>(low);
        return {static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
                static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
    }
    std::string out(16, '\0');
    putBigEndian64(high, out.data());
    putBigEndian64(low, out.data() + 8);
    return out;
}

std::string NetAddress::description() const {
    std::string raw = bytes();
    char text[INET6_ADDRSTRLEN] = {};
    if (inet_ntop(v6 ? AF_INET6 : AF_INET, raw.data(), text, sizeof text) == nullptr) return {};
    return text;
}

bool NetAddress::isPublic() const {
    if (!v6) {
        auto value = static_cast<std::uint32_t>(low);
        return std::none_of(nonPublicV4.begin(), nonPublicV4.end(), [&](Block b) { return inV4(value, b); });
    }
    if (high == 0 && (low == 0 || low == 1)) return false;
    // 2001:db8::/32 lies inside the 2000::/3 range accepted below, so it has to be refused first.
    if (inV6(high, 0xFC00ull << 48, 7) || inV6(high, 0xFE80ull << 48, 10) ||
        inV6(high, 0x0064FF9Bull << 32, 32) || inV6(high, 0xFF00ull << 48, 8) ||
        inV6(high, 0x20010DB8ull << 32, 32))
        return false;
    // The top three bits must be 001, which admits first groups from 2000 to 3fff.
    return inV6(high, 0x2000ull << 48, 3);
}
