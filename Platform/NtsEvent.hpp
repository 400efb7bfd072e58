#pragma once
// One flow event of the flow statistics source (FlowStatistics): a flow opened (its first
// sighting with a remote address) or closed. Every field not set reads 0.

#include <array>
#include <cstdint>
#include <string>

struct NtsEvent {
    static constexpr std::int32_t opened = 1;
    static constexpr std::int32_t closed = 2;

    std::int32_t kind = 0;
    // The flow's id, counted from 1 in the order the source first saw its flows.
    std::int64_t source = 0;
    // The process holding the socket; 0 when it is not known (another user's socket, a
    // holder whose descriptors cannot be read, a socket gone before its owner was looked for).
    std::int32_t pid = 0;
    // Always 0 here: the kernel does not tell on whose behalf a socket was made.
    std::int32_t epid = 0;
    std::int32_t proto = 0;   // 6 TCP, 17 UDP
    std::int32_t family = 0;  // 4, 6, or 0 without a remote address
    // The remote address: IPv4 (an IPv4-mapped IPv6 address included) in the first 4 bytes,
    // else the 16 bytes of IPv6.
    std::array<std::uint8_t, 16> address{};
    std::uint16_t port = 0;  // host byte order
    // TCP: bytes received and bytes the other end acknowledged; UDP: 0.
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
    // When the event was handed on, seconds since 1970.
    double time = 0;
    // Close events only: 1 when the flow's open event was sent.
    std::int32_t hadAddress = 0;
    // The holder's command name (comm), empty when pid is 0.
    std::string process;
    // The holder's start in clock ticks after boot (field 22 of its stat), taken when its
    // socket was first seen, so that a reused pid can be told apart; 0 when pid is 0.
    std::uint64_t startTicks = 0;
};
