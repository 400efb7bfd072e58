#pragma once
// Network links as Linux shows them: byte counters from /proc/net/dev, link facts from
// /sys/class/net/<name>, addresses from the kernel's tables, the default route from
// /proc/net/route (or /proc/net/ipv6_route) and the radio signal from /proc/net/wireless.
// Every reader of a file takes its root folder, so tests point it at a fixture tree.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace NetLinks {

namespace fs = std::filesystem;

// Cumulative bytes received and sent by one link.
struct ByteCount {
    std::uint64_t in = 0;
    std::uint64_t out = 0;
    friend bool operator==(const ByteCount&, const ByteCount&) = default;
};

using ByteCounters = std::map<std::string, ByteCount>;

// /proc/net/dev: every link with its 64-bit received and sent byte counts. Empty when
// the file cannot be read; lines that do not parse are skipped.
ByteCounters byteCounters(const fs::path& procRoot = "/proc");

// What /sys/class/net/<name> tells about one link.
struct Link {
    std::string name;
    // A "device" link exists: a real adapter (PCI, USB, virtio, ...), not a software link
    // such as a bridge, a veth pair, a tunnel or the loopback.
    bool physical = false;
    // A "wireless" folder or a "phy80211" link exists.
    bool wireless = false;
    // The ARP hardware type ("type"; 1 is Ethernet); absent when unreadable.
    std::optional<int> hardwareType;
    // "speed" in megabits per second when above 0 (-1 and errors mean unknown).
    std::optional<double> speedMbps;
    // The name of the adapter's driver (the last part of the "device/driver" link).
    std::string driver;
    // The owner's own description of the link ("ifalias"), when set.
    std::string alias;
};

// Facts of one link; absent when /sys/class/net/<name> does not exist.
std::optional<Link> link(const std::string& name, const fs::path& sysRoot = "/sys");
// The link's speed alone, as Link::speedMbps: the one fact of a link that changes while
// it is up (when it negotiates a new rate).
std::optional<double> speedMbps(const std::string& name, const fs::path& sysRoot = "/sys");
// The names under /sys/class/net, sorted; empty when the folder cannot be read.
std::vector<std::string> linkNames(const fs::path& sysRoot = "/sys");

// One entry of the interface address list.
struct Address {
    std::string name;
    // Interface flags (IFF_UP 0x1, IFF_RUNNING 0x40, ...).
    unsigned flags = 0;
    // AF_INET, AF_INET6, or another family (AF_PACKET: the link itself).
    int family = 0;
    // The address bytes: 4 for AF_INET, 16 for AF_INET6, none otherwise.
    std::vector<std::uint8_t> bytes;
};

// The machine's interface address list as getifaddrs gives it; empty when it cannot be read.
std::vector<Address> addresses();

// An address in numeric form ("192.0.2.7", "2001:db8::1"); absent for other families or
// when the conversion fails.
std::optional<std::string> numericHost(const Address& address);

// The link that carries the IPv4 default route with the lowest metric (/proc/net/route);
// when there is none, the same from /proc/net/ipv6_route (rejecting routes left out).
std::optional<std::string> defaultRouteLink(const fs::path& procRoot = "/proc");

// One IPv4 default route with a gateway (/proc/net/route): its link and the gateway's
// dotted address.
struct Gateway {
    std::string link;
    std::string address;
    friend bool operator==(const Gateway&, const Gateway&) = default;
};
// Every such route that is up and not a reject route, in the file's order.
std::vector<Gateway> defaultGateways(const fs::path& procRoot = "/proc");

// One line of /proc/net/wireless: the radio link and its signal level in dBm (absent
// unless the driver reports a level in dBm, which is always below 0).
struct WirelessSignal {
    std::string name;
    std::optional<int> levelDbm;
};
std::vector<WirelessSignal> wirelessSignals(const fs::path& procRoot = "/proc");

}  // namespace NetLinks
