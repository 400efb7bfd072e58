#pragma once
// Times one plain TCP connection: no name lookup, nothing sent, closed at once.

#include <cstdint>
#include <optional>
#include <string>

namespace TcpProbe {

// Milliseconds (with fraction, on the monotonic clock) until a TCP connection to the
// dotted-quad IPv4 `host` on `port` is established; nothing when `host` is not such an
// address (no name is resolved), when `timeoutSeconds` is not a finite number above 0
// and below 2,147,483, when `interface` names no interface or the socket cannot be
// bound to it (SO_BINDTODEVICE, which needs CAP_NET_RAW), when the connection is
// refused or fails, or when it is not established within the time-out. The socket is
// closed on every path. Blocks the calling thread.
std::optional<double> connectMilliseconds(const std::string& host, std::uint16_t port, double timeoutSeconds,
                                          const std::optional<std::string>& interface = std::nullopt);

}  // namespace TcpProbe
