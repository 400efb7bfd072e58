/*
 * Checks how network links become a list of named VPN tunnels plus the underlay, the gateways of
 * the links beneath them. The tests go from the inside out: first the name and address rules, then
 * assemble on facts built by hand, then read, which gathers such facts from proc and sys files.
 * That last test writes its own small file tree and passes in the address list, so results do not
 * depend on the machine's real links. Readings are compared as "link=name" texts, with counters
 * and underlay checked separately.
 */
#include "VantorCore/NetTrail/VPNDetect.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>

namespace vpnDetectTest {
namespace {

constexpr unsigned upRunning = IFF_UP | IFF_RUNNING;

// The text decides the family: IPv4 is tried first, then IPv6, giving 4 or 16 bytes in network
// order. Text that is neither gives a link-layer entry without address bytes.
NetLinks::Address address(const std::string& name, const std::string& text, unsigned flags = upRunning) {
    NetLinks::Address a;
    a.name = name;
    a.flags = flags;
    std::uint8_t bytes[16];
    if (::inet_pton(AF_INET, text.c_str(), bytes) == 1) {
        a.family = AF_INET;
        a.bytes.assign(bytes, bytes + 4);
    } else if (::inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
        a.family = AF_INET6;
        a.bytes.assign(bytes, bytes + 16);
    } else {
        a.family = AF_PACKET;
    }
    return a;
}

// Keeps the order of the reading, so comparing the result also checks how the tunnels are sorted.
std::vector<std::string> shown(const VPNDetect::Reading& reading) {
    std::vector<std::string> out;
    for (const VPNTunnel& t : reading.tunnels) out.push_back(t.bsdName + "=" + t.name);
    return out;
}

TEST(VPNDetectTest, TunnelLinksByName) {
    for (const char* name : {"utun3", "ppp0", "ipsec1", "wg0", "tun0", "tap1"}) EXPECT_TRUE(VPNDetect::isTunnel(name)) << name;
    for (const char* name : {"en0", "eth0", "wlan0", "tailscale0", "", "lo"}) EXPECT_FALSE(VPNDetect::isTunnel(name)) << name;
    EXPECT_TRUE(VPNDetect::isFilterAddress("198.18.0.1"));
    EXPECT_TRUE(VPNDetect::isFilterAddress("198.19.255.1"));
    EXPECT_FALSE(VPNDetect::isFilterAddress("198.20.0.1"));
}

TEST(VPNDetectTest, WhichTunnelsCountAndHowTheyAreNamed) {
    VPNDetect::Facts facts;
    facts.addresses = {
        address("wg2", "10.2.0.2"),
        address("wg10", "10.10.0.2"),
        address("tun0", "fd00::2"),                               // IPv6 only
        address("tun1", "198.18.0.1"),                            // a filter's pseudo-tunnel
        address("tun2", "198.20.0.1"),                            // just outside that range
        address("tun3", "100.100.0.3"), address("tun3", "fd7a:115c:a1e0::3"),  // overlay network
        address("tun4", "10.4.0.2"),                              // named like Tailscale
        address("tun5", "10.5.0.2", IFF_UP),                      // up, not running
        address("ppp0", "10.6.0.2"),                              // named by the configuration
        address("eth0", "10.7.0.2"),                              // never a tunnel
    };
    // The first name shows that the Tailscale match ignores case and finds the word anywhere in a
    // longer name; the second replaces the default "VPN (ppp0)".
    facts.names = {{"tun4", "Office via my-TailScale-exit"}, {"ppp0", "Office"}};
    facts.counters = {{"wg2", {5, 6}}, {"eth0", {1, 1}}};
    // wg2 has a gateway too, but as a tunnel it must not appear in the underlay expected below.
    facts.gateways = {{"eth0", "10.7.0.1"}, {"wg2", "10.2.0.1"}};

    VPNDetect::Reading reading = VPNDetect::assemble(facts);
    // The order is that of plain text, not of numbers: "wg10" comes before "wg2" because '1' sorts
    // before '2'. So back() is wg2, the one tunnel with counters, and front() is ppp0.
    EXPECT_EQ(shown(reading), (std::vector<std::string>{"ppp0=Office", "tun2=VPN (tun2)", "wg10=VPN (wg10)", "wg2=VPN (wg2)"}));
    EXPECT_EQ(reading.tunnels.back().inBytes, 5u);
    EXPECT_EQ(reading.tunnels.back().outBytes, 6u);
    EXPECT_EQ(reading.tunnels.front().inBytes, 0u);  // no counters: zero
    EXPECT_EQ(reading.underlay, (std::set<std::string>{"eth0 10.7.0.1"}));

    facts.addresses.clear();  // no interface list: nothing at all, not even the underlay
    EXPECT_EQ(VPNDetect::assemble(facts), VPNDetect::Reading{});
}

TEST(VPNDetectTest, ReadsTheMachineFromItsFiles) {
    TestFolder folder;
    Files::createDirectories(folder / "proc/net");
    Files::createDirectories(folder / "sys/class/net/wg7");
    Files::createDirectories(folder / "sys/class/net/wg8");
    // After the colon the first number is the bytes received and the ninth the bytes sent, here
    // 5000000000 and 7000 for wg7. The first is above 4294967295, so it would not survive a 32-bit
    // counter.
    Files::writeAtomically(folder / "proc/net/dev",
                           "Inter-|   Receive                            |  Transmit\n"
                           " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
                           "   wg7: 5000000000 10 0 0 0 0 0 0 7000 10 0 0 0 0 0 0\n"
                           "  eth9: 100 1 0 0 0 0 0 0 200 1 0 0 0 0 0 0\n");
    // The kernel prints the address as a hexadecimal word in the machine's byte order. On a
    // little-endian machine 0100080A is the bytes 0A 08 00 01, that is 10.8.0.1. Destination and
    // mask of zero make it the default route.
    Files::writeAtomically(folder / "proc/net/route", "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
                                                      "eth9\t00000000\t0100080A\t0003\t0\t0\t0\t00000000\n");
    // An alias of nothing but a newline counts as no name, so wg7 falls back to "VPN (wg7)", while
    // the newline after "Home tunnel" is dropped.
    Files::writeAtomically(folder / "sys/class/net/wg7/ifalias", "\n");
    Files::writeAtomically(folder / "sys/class/net/wg8/ifalias", "Home tunnel\n");

    VPNDetect::Sources sources;
    sources.procRoot = folder / "proc";
    sources.sysRoot = folder / "sys";
    // Nothing listens at this path, so the reading also has to work without a system bus.
    sources.systemBus = "unix:path=" + (folder / "no-bus").string();
    sources.addresses = [] {
        return std::vector<NetLinks::Address>{address("wg7", "10.9.0.2"), address("wg8", "10.8.8.2"),
                                              address("eth9", "10.8.0.2")};
    };
    VPNDetect::Reading reading = VPNDetect::read(sources);
    EXPECT_EQ(shown(reading), (std::vector<std::string>{"wg7=VPN (wg7)", "wg8=Home tunnel"}));
    EXPECT_EQ(reading.tunnels[0].inBytes, 5000000000u);
    EXPECT_EQ(reading.tunnels[0].outBytes, 7000u);
    EXPECT_EQ(reading.underlay, (std::set<std::string>{"eth9 10.8.0.1"}));
    EXPECT_FALSE(VPNDetect::fullTunnel(folder / "proc"));

    // The default route now leaves through wg7 itself and has no gateway, which makes it a full
    // tunnel and leaves the underlay empty.
    Files::writeAtomically(folder / "proc/net/route", "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
                                                      "wg7\t00000000\t00000000\t0001\t0\t0\t0\t00000000\n");
    EXPECT_TRUE(VPNDetect::fullTunnel(folder / "proc"));
    EXPECT_TRUE(VPNDetect::read(sources).underlay.empty());
    // Without a route file the answer is no.
    EXPECT_FALSE(VPNDetect::fullTunnel(folder / "nothing"));
}

}  // namespace
}  // namespace vpnDetectTest
