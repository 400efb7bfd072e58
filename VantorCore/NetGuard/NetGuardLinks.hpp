#pragma once
// The internet guard's window on this machine's links: the links it can choose between,
// in the order the system prefers them, and the interface the system sends through now.

#include "Platform/RtNetlink.hpp"
#include "VantorCore/NetGuard/NetGuardService.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace NetGuardSystem {

// What interface ranking adds to a default route's metric to rank its link last.
inline constexpr std::uint32_t rankBand = 1'000'000;

// A route metric as the link's own: ranking's band taken off.
inline std::uint32_t ownMetric(std::uint32_t metric) { return metric >= rankBand ? metric - rankBand : metric; }

// The links from the kernel's tables: every link but the loopback, tunnels, hidden
// (container and virtual-machine) links and bridge or bond members; a link without an
// adapter only while it carries an IPv4 default route. Ordered by the metric of that
// route (ranking's band taken off), then links without one by name. `sysRoot` is where
// the link facts are read.
std::vector<NetGuardService> services(const std::vector<RtNetlink::Link>& links,
                                      const std::vector<RtNetlink::Route>& ipv4Defaults,
                                      const std::filesystem::path& sysRoot = "/sys");
// The same from the running kernel; empty when it cannot be asked.
std::vector<NetGuardService> services();

// The interface of the default route (IPv4, else IPv6).
std::optional<std::string> primaryInterface();

}  // namespace NetGuardSystem
