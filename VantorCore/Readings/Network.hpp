#pragma once
// The machine's network links: byte counters, the active connections with their rates,
// the total throughput of the physical links, and link-speed text.

#include "Platform/NetLinks.hpp"
#include "Platform/Nl80211.hpp"
#include "VantorCore/Readings/NetworkConnection.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SensorReport;

namespace Network {

// Cumulative bytes per link name: (in, out).
using ByteCounters = NetLinks::ByteCounters;

// Where the readings come from; tests point the roots at fixture trees and hand in
// their own address list and radios.
struct Sources {
    std::filesystem::path sysRoot = "/sys";
    std::filesystem::path procRoot = "/proc";
    std::function<std::vector<NetLinks::Address>()> addresses = NetLinks::addresses;
    // The kernel's Wi-Fi radios (nl80211); empty: none.
    std::function<std::vector<Nl80211::Radio>()> radios = Nl80211::radios;
};

// Links that are never listed nor counted: the loopback, container and virtual-machine
// bridges and veth pairs. Every other link is listed once it has a routable address:
// adapters, and also bridges, bonds, VLANs and tunnels of the owner's.
inline const std::vector<std::string> hiddenPrefixes = {"lo", "docker", "br-", "virbr", "cni", "podman", "veth"};
// Links that carry a VPN: tunnels, taps, WireGuard and PPP.
inline const std::vector<std::string> vpnPrefixes = {"tun", "tap", "wg", "ppp"};

// What the interface table knows of one link.
struct InterfaceInfo {
    std::optional<std::string> displayName;
    // "IEEE80211" for a radio, "Ethernet" for a wired adapter; absent otherwise.
    std::optional<std::string> type;
    // An adapter is behind it (not a bridge, veth, tunnel or the loopback).
    bool physical = false;
};
using InterfaceTable = std::map<std::string, InterfaceInfo>;

struct WiFiReading {
    std::string name;                     // the radio link's name
    std::optional<double> txMbps;
    NetworkConnection::WiFi details;
};

enum class PhyMode { none, a, b, g, n, ac, ax, be };

// The byte counters of every link that can be listed (hidden links left out). Empty
// when /proc/net/dev cannot be read.
ByteCounters counters(const Sources& sources = {});

// The active connections, primary first, then by name. Rates need `before` and a
// `window` above 0; a counter that went backwards gives 0 for that direction.
std::vector<NetworkConnection> connections(const std::optional<ByteCounters>& before, const ByteCounters& after,
                                           std::optional<double> window, const Sources& sources = {});

// Received and sent bytes per second over the links of `after`, VPNs and hidden links
// left out. A link whose counter went backwards is left out of that interval.
std::pair<double, double> totals(const std::optional<ByteCounters>& before, const ByteCounters& after,
                                 std::optional<double> window);
// The same over the links of `sources` that have an adapter behind them, so that a
// bridge, bond or VLAN does not count its adapters' bytes twice (a link the interface
// table does not know counts).
std::pair<double, double> totals(const std::optional<ByteCounters>& before, const ByteCounters& after,
                                 std::optional<double> window, const Sources& sources);

// The report's primary connection, else its first one.
std::optional<NetworkConnection> primary(const SensorReport* report);

// "1 Gbit/s", "2.5 Gbit/s", "867 Mbit/s".
std::string speed(double bitsPerSecond);

// The link of the default route (IPv4, else IPv6).
std::optional<std::string> primaryInterface(const std::filesystem::path& procRoot = "/proc");
// The process-wide table, rebuilt when 60 seconds old or older, or when `mustHave` names
// a link it does not know yet.
InterfaceTable interfaceTable(const std::filesystem::path& sysRoot = "/sys", const std::string& mustHave = {});
// The Wi-Fi link as nl80211 tells it (WiFiReading.cpp): the first radio talking to a
// station, else the first on a channel, else the first; its signal from
// /proc/net/wireless when the station gives none. Without nl80211 radios (an older
// driver, or nl80211 that cannot be asked), the first radio of /proc/net/wireless with
// its signal alone. Nothing without a radio.
std::optional<WiFiReading> wifiReading(const Sources& sources = {});
// One radio's reading: channel, band and width from its channel, signal and transmit rate
// from its station, noise from its survey, the standard from the rate's generation.
WiFiReading wifiReadingOf(const Nl80211::Radio& radio);
// The standard a transmit rate was sent with: its generation, and for the oldest rates
// the band and speed (802.11b sends at 11 Mbit/s at most).
PhyMode phyModeOf(std::optional<Nl80211::Generation> generation, const std::optional<std::string>& bandGHz,
                  std::optional<double> txMbps);
std::optional<std::string> wifiStandard(PhyMode mode, const std::optional<std::string>& bandGHz);
// An IPv4 address, or an IPv6 address outside fe80::/10, under that name.
bool hasRoutableAddress(const std::string& name, const std::vector<NetLinks::Address>& addresses);
std::optional<std::string> ipv4Address(const std::string& name, const std::vector<NetLinks::Address>& addresses);

}  // namespace Network
