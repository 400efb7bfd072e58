#pragma once
// One IPv4 or IPv6 address as a value: the network trail's key for the other end of a flow.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct NetAddress {
    bool v6 = false;
    std::uint64_t high = 0;  // IPv6: the first eight bytes, big-endian; IPv4: 0
    std::uint64_t low = 0;   // IPv6: the last eight bytes; IPv4: the 32-bit address value

    static NetAddress ipv4(std::uint32_t value) { return {false, 0, value}; }
    static NetAddress ipv6(std::uint64_t high, std::uint64_t low) { return {true, high, low}; }

    // Four bytes are IPv4; sixteen bytes are IPv6, an IPv4-mapped address becoming its IPv4
    // address; any other length gives none.
    static std::optional<NetAddress> fromBytes(std::string_view bytes);
    // Dotted decimal or IPv6 text, optionally in brackets ("[::1]:443" reads as ::1).
    static std::optional<NetAddress> parse(std::string_view text);
    // As `parse`, after dropping the port of an IPv4 "address:port".
    static std::optional<NetAddress> fromEndpoint(std::string_view text);

    // 4 or 16 bytes in network byte order.
    std::string bytes() const;
    std::string description() const;
    // Routed on the public internet: not private, shared, loopback, link-local, documentation,
    // benchmarking, multicast or reserved.
    bool isPublic() const;

    friend bool operator==(const NetAddress&, const NetAddress&) = default;
    // Every IPv4 address before every IPv6 address; within a family by value.
    friend std::strong_ordering operator<=>(const NetAddress& a, const NetAddress& b) {
        if (a.v6 != b.v6) return a.v6 ? std::strong_ordering::greater : std::strong_ordering::less;
        if (a.high != b.high) return a.high <=> b.high;
        return a.low <=> b.low;
    }
};

template <> struct std::hash<NetAddress> {
    std::size_t operator()(const NetAddress& a) const noexcept {
        std::uint64_t h = a.low * 0x9E3779B97F4A7C15ull;
        h ^= (a.high + (a.v6 ? 0x632BE59BD9B4E019ull : 0)) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
};
