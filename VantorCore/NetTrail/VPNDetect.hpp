#pragma once
// Which VPN tunnels are up, what each has carried, and which ordinary networks lie
// underneath. No state is kept between readings apart from the names asked of
// NetworkManager, which are asked again whenever the set of tunnels changes.
//
// On Linux a tunnel is a link whose name marks it as one (isTunnel) that is up and
// running with an IPv4 address; its counters come from /proc/net/dev; its name is the
// active NetworkManager connection's Id, else the link's alias (ifalias), else
// "VPN (<link>)". The underlay is every IPv4 default route with a gateway through a link
// that is not a tunnel, as "<link> <gateway>".

#include "Platform/NetLinks.hpp"
#include "Platform/NetworkManager.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

struct VPNTunnel {
    std::string bsdName;
    std::string name;
    std::uint64_t inBytes = 0;
    std::uint64_t outBytes = 0;
    friend bool operator==(const VPNTunnel&, const VPNTunnel&) = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("bsdName", self.bsdName)("name", self.name)("inBytes", self.inBytes)("outBytes", self.outBytes);
    }
};

namespace VPNDetect {

struct Reading {
    std::vector<VPNTunnel> tunnels;  // sorted by link name
    std::set<std::string> underlay;  // "<link> <gateway>"
    friend bool operator==(const Reading&, const Reading&) = default;
};

// Where a reading comes from; tests point the roots at fixture trees, hand in their own
// address list and a bus address of their own (or one where nothing listens).
struct Sources {
    std::filesystem::path procRoot = "/proc";
    std::filesystem::path sysRoot = "/sys";
    std::function<std::vector<NetLinks::Address>()> addresses = NetLinks::addresses;
    std::string systemBus = NetworkManager::systemBus;
};

// The most the NetworkManager look-up of one reading may take.
inline constexpr double nameBudgetSeconds = 0.5;

// A link that carries a tunnel by its name: "utun", "ppp", "ipsec", and the readings'
// VPN prefixes ("tun", "tap", "wg").
bool isTunnel(const std::string& name);
// An address of the 198.18.0.0/15 benchmark range, where filtering proxies put their
// pseudo-tunnels.
bool isFilterAddress(const std::string& ipv4);

// One look at the system.
Reading read(const Sources& sources = {});
// True when the link of the default route is a tunnel; false when it is not or there is
// no default route.
bool fullTunnel(const std::filesystem::path& procRoot = "/proc");

// What a reading is made of, for the rule that decides which tunnels count.
struct Facts {
    std::vector<NetLinks::Address> addresses;
    NetLinks::ByteCounters counters;
    // Names of tunnel links from the configuration (NetworkManager, then the alias).
    std::map<std::string, std::string> names;
    std::vector<NetLinks::Gateway> gateways;
};
Reading assemble(const Facts& facts);

}  // namespace VPNDetect
