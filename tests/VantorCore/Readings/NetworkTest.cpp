/*
 * Checks how network links are listed, ordered, named and rated, with fixture /sys and /proc trees
 * and hand-made address lists in place of the machine's own. A typical test reads counters through
 * Network::counters, copies them as the earlier reading and lowers some figures by a chosen
 * amount, so that Network::connections and Network::totals have a known difference to divide by
 * the window. Sources carries the fixture roots and the callbacks for addresses and radios, so a
 * test can swap one input and keep the rest. The last test reads the real machine and therefore
 * checks only what holds on any host.
 */
#include "VantorCore/Readings/Network.hpp"

#include "VantorCore/Readings/SensorReport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <net/if.h>
#include <sys/socket.h>

namespace networkTest {
namespace {

using Kind = NetworkConnection::Kind;

NetLinks::Address address(const std::string& name, const std::string& text, unsigned flags = IFF_UP | IFF_RUNNING) {
    NetLinks::Address a;
    a.name = name;
    a.flags = flags;
    if (text.find(':') != std::string::npos) {
        a.family = AF_INET6;
        // inet_pton writes through a raw pointer and cannot grow the vector, so the full size has
        // to be there before the call.
        a.bytes.resize(16);
        ::inet_pton(AF_INET6, text.c_str(), a.bytes.data());
    } else {
        a.family = AF_INET;
        a.bytes.resize(4);
        ::inet_pton(AF_INET, text.c_str(), a.bytes.data());
    }
    return a;
}

// An empty list suits tests that only want counters, which are read without any address.
Network::Sources laptop(std::vector<NetLinks::Address> list) {
    Network::Sources s;
    s.sysRoot = TAVRIN_FIXTURES "/sys/laptop";
    s.procRoot = TAVRIN_FIXTURES "/proc-net/laptop";
    // The list is captured by value because the callback is called after this function has
    // returned.
    s.addresses = [list] { return list; };
    s.radios = {};  // a radio whose driver has no nl80211: its signal alone
    return s;
}

// enp0s31f6 appears twice, link-local IPv6 first, so its IPv4 address has to be found past the
// first entry. The loopback, docker0, br-1a2b3c and veth9f1e2d entries have addresses that are not
// link-local and still must not be listed, while bridge0 must be.
const std::vector<NetLinks::Address> laptopAddresses = {
    address("lo", "127.0.0.1"),
    address("enp0s31f6", "fe80::1"),
    address("enp0s31f6", "10.0.0.5"),
    address("wlp3s0", "192.168.1.20"),
    address("docker0", "172.17.0.1"),
    address("br-1a2b3c", "172.18.0.1"),
    address("veth9f1e2d", "2001:db8::9"),
    address("bridge0", "192.168.2.1"),
    address("wg0", "2001:db8::2", IFF_UP | IFF_RUNNING | IFF_POINTOPOINT),
    address("enx0011", "fe80::2"),  // link-local only
};

// No link has an address here, yet enx0011 and wg0 are counted: counters do not depend on the
// interface table. Whether a link is listed is decided later, in Network::connections.
TEST(NetworkTest, CountersLeaveOutLinksThatAreNeverShown) {
    auto counters = Network::counters(laptop({}));
    std::vector<std::string> names;
    for (const auto& [name, count] : counters) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"enp0s31f6", "enx0011", "wg0", "wlp3s0"}));
    // 64-bit counters: past 4 GiB without wrapping.
    EXPECT_EQ(counters["enp0s31f6"], (NetLinks::ByteCount{10000000000ULL, 2000000000ULL}));
}

// The primary link comes first although bridge0 sorts before it, and the others follow by name.
TEST(NetworkTest, ConnectionsOfTheLaptop) {
    auto after = Network::counters(laptop({}));
    auto before = after;
    // Lowering the earlier reading creates the traffic: 3000 bytes in over the 3.0 second window
    // are 1000 per second, 600 bytes out are 200.
    before["enp0s31f6"].in -= 3000;
    before["enp0s31f6"].out -= 600;
    before["wlp3s0"].in += 1;  // the counter went backwards: 0 for that direction
    before["wlp3s0"].out -= 30;

    auto list = Network::connections(before, after, 3.0, laptop(laptopAddresses));
    // A fatal check, since the lines below index the list and a shorter one would be read past its
    // end.
    ASSERT_EQ(list.size(), 4u);

    // The whole struct is compared, so the fields not set here, such as wifi, must also have kept
    // their defaults.
    NetworkConnection wired;
    wired.bsdName = "enp0s31f6";
    wired.name = "enp0s31f6";
    wired.kind = Kind::ethernet;
    wired.linkBitsPerSec = 1e9;
    wired.primary = true;
    wired.inBytesPerSec = 1000;
    wired.outBytesPerSec = 200;
    wired.address = "10.0.0.5";
    EXPECT_EQ(list[0], wired);

    // A bridge without an adapter of its own is listed too, as another kind of link.
    EXPECT_EQ(list[1].bsdName, "bridge0");
    EXPECT_EQ(list[1].kind, Kind::other);
    EXPECT_EQ(list[1].name, "bridge0");
    EXPECT_EQ(list[1].address, "192.168.2.1");
    // With bridge0 taken out, wg0 moves to index 1 and wlp3s0 to index 2.
    list.erase(list.begin() + 1);

    EXPECT_EQ(list[1].bsdName, "wg0");
    EXPECT_EQ(list[1].kind, Kind::vpn);
    EXPECT_EQ(list[1].name, "VPN");
    EXPECT_FALSE(list[1].linkBitsPerSec);
    // The IPv6 address 2001:db8::2 is enough for wg0 to be listed, but the address field holds
    // IPv4 only and so stays empty.
    EXPECT_FALSE(list[1].address);

    EXPECT_EQ(list[2].bsdName, "wlp3s0");
    EXPECT_EQ(list[2].kind, Kind::wifi);
    EXPECT_FALSE(list[2].primary);
    // The two directions are judged apart: the one that went back by a byte gives 0 instead of a
    // negative or wrapped rate, and the 30 bytes out still give 30 / 3.0 = 10. Network::totals is
    // stricter and drops such a link altogether.
    EXPECT_EQ(list[2].inBytesPerSec, 0);
    EXPECT_EQ(list[2].outBytesPerSec, 10);
    ASSERT_TRUE(list[2].wifi);
    EXPECT_EQ(list[2].wifi->rssi, -54);
    EXPECT_FALSE(list[2].wifi->channel);
    EXPECT_FALSE(list[2].linkBitsPerSec);
}

TEST(NetworkTest, RatesNeedBeforeAndAWindow) {
    auto after = Network::counters(laptop({}));
    auto before = after;
    before["enp0s31f6"].in -= 3000;
    // A window that is missing, zero or negative must give a rate of 0. Dividing the 3000 bytes
    // regardless would give infinity for 0.0 and -3000 for -1.0.
    for (std::optional<double> window : {std::optional<double>{}, std::optional<double>{0.0}, std::optional<double>{-1.0}}) {
        for (const auto& c : Network::connections(before, after, window, laptop(laptopAddresses))) {
            EXPECT_EQ(c.inBytesPerSec, 0);
            EXPECT_EQ(c.outBytesPerSec, 0);
        }
        EXPECT_EQ(Network::totals(before, after, window), (std::pair<double, double>{0, 0}));
    }
    // Without an earlier reading the counter's whole value must not pass for traffic of the
    // window: enp0s31f6 alone would show 10000000000 / 3 bytes per second.
    for (const auto& c : Network::connections(std::nullopt, after, 3.0, laptop(laptopAddresses))) {
        EXPECT_EQ(c.inBytesPerSec, 0);
    }
    EXPECT_EQ(Network::totals(std::nullopt, after, 3.0), (std::pair<double, double>{0, 0}));
}

TEST(NetworkTest, TotalsCountPhysicalLinksAndDropOnesThatWentBackwards) {
    Network::ByteCounters before{{"eth0", {1000, 100}}, {"wlan0", {500, 50}}, {"tun0", {0, 0}}, {"wg0", {0, 0}},
                                 {"lo", {0, 0}},        {"docker0", {0, 0}}, {"usb0", {900, 0}}};
    Network::ByteCounters after{{"eth0", {4000, 700}},  {"wlan0", {800, 80}},  {"tun0", {9000, 9000}},
                                {"wg0", {9000, 9000}},  {"lo", {9000, 9000}},  {"docker0", {9000, 9000}},
                                {"usb0", {100, 50}},    {"new0", {9000, 9000}}};
    // eth0 adds 3000 in and 600 out, wlan0 300 and 30. usb0 fell from 900 to 100 inward, so its 50
    // bytes out are lost as well, and new0 has no earlier reading to subtract. The loopback,
    // docker and tunnel links add nothing; a tunnel's bytes also pass through an adapter and would
    // count twice. The result is 3300 / 2 = 1650 in and 630 / 2 = 315 out.
    auto [in, out] = Network::totals(before, after, 2.0);
    EXPECT_DOUBLE_EQ(in, (3000 + 300) / 2.0);
    EXPECT_DOUBLE_EQ(out, (600 + 30) / 2.0);
}

TEST(NetworkTest, KindsAndNamesFromTheInterfaceTable) {
    // The counters are empty on both sides, so the list comes from the interface table alone.
    // enx0011, left out of the laptop's list for its link-local address, appears once it has a
    // routable one; docker0 stays out even so.
    auto list = Network::connections(std::nullopt, {}, std::nullopt,
                                     laptop({address("enx0011", "172.20.10.2"), address("bridge0", "10.1.1.1"),
                                             address("tun0", "10.9.0.2"), address("docker0", "172.17.0.1")}));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].bsdName, "bridge0");
    EXPECT_EQ(list[0].kind, Kind::other);
    EXPECT_EQ(list[1].bsdName, "enx0011");
    EXPECT_EQ(list[1].kind, Kind::iphone);
    EXPECT_EQ(list[1].name, "iPhone USB");
    // tun0 has no /sys entry in the fixture: still a VPN.
    EXPECT_EQ(list[2].bsdName, "tun0");
    EXPECT_EQ(list[2].kind, Kind::vpn);
}

// A host whose address and default route sit on a bridge over its one adapter, with a
// bond, a VLAN and a WireGuard link of another name: none has an adapter of its own.
TEST(NetworkTest, BridgesBondsVlansAndTunnelsAreListedTheDefaultRoutesFirst) {
    Network::Sources sources;
    sources.sysRoot = TAVRIN_FIXTURES "/sys/bridged";
    sources.procRoot = TAVRIN_FIXTURES "/proc-net/bridged";
    sources.addresses = [] {
        return std::vector<NetLinks::Address>{
            address("lo", "127.0.0.1"),           address("eth0", "fe80::5"),  // the bridge's port
            address("br0", "192.168.1.10"),       address("bond0", "10.2.0.1"),
            address("eth0.10", "10.10.0.2"),      address("home", "10.99.0.1", IFF_UP | IFF_RUNNING | IFF_POINTOPOINT),
        };
    };
    sources.radios = {};

    const Network::ByteCounters after = Network::counters(sources);
    std::vector<std::string> counted;
    for (const auto& [name, count] : after) counted.push_back(name);
    // eth0 is counted here but missing from the list further down, where its only address is
    // link-local.
    EXPECT_EQ(counted, (std::vector<std::string>{"bond0", "br0", "eth0", "eth0.10", "home"}));

    Network::ByteCounters before = after;
    // The same 4000 and 400 bytes are put on the bridge and on its port, as real traffic over the
    // bridge would show up on both.
    before["br0"].in -= 4000;
    before["br0"].out -= 400;
    before["eth0"].in -= 4000;
    before["eth0"].out -= 400;
    const std::vector<NetworkConnection> list = Network::connections(before, after, 2.0, sources);
    std::vector<std::string> names;
    for (const NetworkConnection& c : list) names.push_back(c.bsdName);
    // br0 leads because it is the primary link; by name alone bond0 would come first. The check is
    // fatal because the lines below index the list and start a range at begin() + 1.
    ASSERT_EQ(names, (std::vector<std::string>{"br0", "bond0", "eth0.10", "home"}));
    EXPECT_TRUE(list[0].primary);
    EXPECT_EQ(list[0].address, "192.168.1.10");
    EXPECT_EQ(list[0].inBytesPerSec, 2000);
    EXPECT_EQ(list[0].outBytesPerSec, 200);
    for (const NetworkConnection& c : list) {
        EXPECT_EQ(c.kind, Kind::other) << c.bsdName;
        EXPECT_EQ(c.name, c.bsdName);
    }
    EXPECT_FALSE(std::any_of(list.begin() + 1, list.end(), [](const NetworkConnection& c) { return c.primary; }));

    // The bridge's bytes went through its adapter: counted once, on the adapter.
    EXPECT_EQ(Network::totals(before, after, 2.0, sources), (std::pair<double, double>{2000, 200}));
}

// Each link has one of the two flags and lacks the other, so a check that accepts either flag
// would list both.
TEST(NetworkTest, NotUpAndRunningIsNotListed) {
    auto list = Network::connections(std::nullopt, {}, std::nullopt,
                                     laptop({address("enp0s31f6", "10.0.0.5", IFF_UP),
                                             address("wlp3s0", "192.168.1.20", IFF_RUNNING)}));
    EXPECT_TRUE(list.empty());
}

// Link-local IPv6 is fe80::/10, which reaches up to febf; a test for the "fe80" prefix alone would
// take febf::1 for routable. fec0::1 is just outside the range. An interface that is not in the
// list has no routable address, and of several IPv4 addresses the first is taken.
TEST(NetworkTest, RoutableAddressesAndIPv4) {
    std::vector<NetLinks::Address> list = {address("a", "fe80::1"), address("a", "febf::1"), address("b", "fec0::1"),
                                           address("c", "192.0.2.7"), address("c", "192.0.2.8")};
    EXPECT_FALSE(Network::hasRoutableAddress("a", list));
    EXPECT_TRUE(Network::hasRoutableAddress("b", list));
    EXPECT_TRUE(Network::hasRoutableAddress("c", list));
    EXPECT_FALSE(Network::hasRoutableAddress("d", list));
    EXPECT_EQ(Network::ipv4Address("c", list), "192.0.2.7");
    EXPECT_FALSE(Network::ipv4Address("b", list));
}

TEST(NetworkTest, SpeedText) {
    struct Case {
        double bits;
        const char* text;
    } cases[] = {
        {1e9, "1 Gbit/s"},        {1e10, "10 Gbit/s"},      {2.5e9, "2.5 Gbit/s"},
        {866.7e6, "867 Mbit/s"},  {999.9e6, "1000 Mbit/s"}, {100e6, "100 Mbit/s"},
    };
    // The unit is chosen before rounding: 999.9e6 is below 1e9, so it stays in Mbit/s and rounds
    // to 1000 there. Whole gigabits have no decimals, while 2.5 keeps its one.
    for (const Case& c : cases) EXPECT_EQ(Network::speed(c.bits), c.text);
}

TEST(NetworkTest, PrimaryOfAReport) {
    auto connection = [](const char* name, bool primary) {
        NetworkConnection c;
        c.bsdName = name;
        c.primary = primary;
        return c;
    };
    SensorReport report;
    // No report, a report without connections and one with an empty list all have no primary link.
    EXPECT_FALSE(Network::primary(nullptr));
    EXPECT_FALSE(Network::primary(&report));
    report.connections = std::vector<NetworkConnection>{};
    EXPECT_FALSE(Network::primary(&report));
    // The flag wins over the position, so en5 is taken from second place; when no link is flagged,
    // below, the first one stands in.
    report.connections = {connection("en0", false), connection("en5", true)};
    EXPECT_EQ(Network::primary(&report)->bsdName, "en5");
    report.connections = {connection("en0", false), connection("en5", false)};
    EXPECT_EQ(Network::primary(&report)->bsdName, "en0");
}

TEST(NetworkTest, WiFiStandards) {
    using P = Network::PhyMode;
    // The band matters for ax, where 6 GHz turns "Wi-Fi 6" into "Wi-Fi 6E"; be on the same band
    // keeps its plain name.
    EXPECT_EQ(Network::wifiStandard(P::ax, "6"), "Wi-Fi 6E");
    EXPECT_EQ(Network::wifiStandard(P::ax, "5"), "Wi-Fi 6");
    EXPECT_EQ(Network::wifiStandard(P::ax, "2.4"), "Wi-Fi 6");
    EXPECT_EQ(Network::wifiStandard(P::g, std::nullopt), "802.11g");
    EXPECT_EQ(Network::wifiStandard(P::be, "6"), "Wi-Fi 7");
    EXPECT_FALSE(Network::wifiStandard(P::none, "5"));
}

// The laptop's radio as nl80211 tells it: associated on channel 36 at 80 MHz, sending
// VHT frames. Its station's signal wins over /proc/net/wireless, its rate over the link's.
TEST(NetworkTest, TheWiFiConnectionCarriesWhatNl80211Tells) {
    Network::Sources sources = laptop(laptopAddresses);
    Nl80211::Radio radio;
    radio.index = 3;
    radio.name = "wlp3s0";
    radio.type = 2;              // a station
    radio.frequencyMHz = 5180;
    radio.width = 3;             // NL80211_CHAN_WIDTH_80
    radio.station = Nl80211::Station{-48, 866.7, Nl80211::Generation::vht};
    radio.noiseDbm = -92;
    // The radio without a station is put first in the list, so taking the front entry would yield
    // a reading without a channel.
    Nl80211::Radio idle;
    idle.index = 4;
    idle.name = "wlx0";
    // Both radios are captured by reference and copied at each call; they have to outlive the
    // calls made through sources.
    sources.radios = [&] { return std::vector<Nl80211::Radio>{idle, radio}; };

    std::vector<NetworkConnection> list = Network::connections(std::nullopt, Network::counters(laptop({})), 3.0, sources);
    auto wifi = std::find_if(list.begin(), list.end(), [](const NetworkConnection& c) { return c.kind == Kind::wifi; });
    ASSERT_NE(wifi, list.end());
    // 5180 MHz gives band 5 and channel 36, width code 3 gives 80 MHz, and VHT gives "Wi-Fi 5".
    // The signal is the station's -48 and not the -54 of the proc fixture.
    NetworkConnection::WiFi expected{"Wi-Fi 5", "5", 36, 80, -48, -92};
    EXPECT_EQ(wifi->wifi, expected);
    EXPECT_EQ(wifi->linkBitsPerSec, 866.7e6);

    // A radio with no station yet: its channel, and the signal of /proc/net/wireless.
    radio.station.reset();
    sources.radios = [&] { return std::vector<Nl80211::Radio>{radio}; };
    const std::optional<Network::WiFiReading> unlinked = Network::wifiReading(sources);
    ASSERT_TRUE(unlinked);
    // The standard and the rate follow from the station and go away with it. Channel, width and
    // noise belong to the radio and stay.
    EXPECT_EQ(unlinked->details, (NetworkConnection::WiFi{std::nullopt, "5", 36, 80, -54, -92}));
    EXPECT_FALSE(unlinked->txMbps);

    // nl80211 that cannot be asked reads as a driver without it.
    sources.radios = []() -> std::vector<Nl80211::Radio> { throw Nl80211::Nl80211Error("no netlink"); };
    NetworkConnection::WiFi signalAlone;
    signalAlone.rssi = -54;
    EXPECT_EQ(Network::wifiReading(sources)->details, signalAlone);
}

TEST(NetworkTest, ChannelsBandsWidthsAndStandardsOfTheRadio) {
    struct Case {
        std::uint32_t frequency;
        std::optional<int> channel;
        std::optional<std::string> band;
    };
    // At 2.4 GHz a channel is (MHz - 2407) / 5, so 2412 gives 1; 2484 does not fit that step and
    // is channel 14 by itself. At 5 GHz it is (MHz - 5000) / 5, at 6 GHz (MHz - 5950) / 5. Channel
    // 1 exists in two bands, so the number means little without its band. Frequencies outside the
    // three bands have neither.
    for (const Case& c : std::vector<Case>{{2412, 1, "2.4"}, {2472, 13, "2.4"}, {2484, 14, "2.4"}, {5180, 36, "5"},
                                           {5825, 165, "5"}, {5955, 1, "6"}, {6115, 33, "6"}, {7115, 233, "6"},
                                           {58320, std::nullopt, std::nullopt}, {900, std::nullopt, std::nullopt}}) {
        EXPECT_EQ(Nl80211::channelOf(c.frequency), c.channel) << c.frequency;
        EXPECT_EQ(Nl80211::bandOf(c.frequency), c.band) << c.frequency;
    }
    // NL80211_CHAN_WIDTH_*: 20 without HT, 20, 40, 80, 80+80, 160, 5, 10, then 320.
    const std::vector<std::optional<int>> widths{20, 20, 40, 80, 160, 160, std::nullopt, std::nullopt};
    // The index is the kernel's width code. 80+80 counts as 160, and the 5 and 10 MHz codes give
    // no width.
    for (std::uint32_t w = 0; w < widths.size(); ++w) EXPECT_EQ(Nl80211::widthMHzOf(w), widths[w]) << w;
    EXPECT_FALSE(Nl80211::widthMHzOf(13));

    using G = Nl80211::Generation;
    using P = Network::PhyMode;
    EXPECT_EQ(Network::phyModeOf(G::eht, "6", 2882), P::be);
    EXPECT_EQ(Network::phyModeOf(G::he, "6", 1201), P::ax);
    EXPECT_EQ(Network::phyModeOf(G::vht, "5", 866.7), P::ac);
    EXPECT_EQ(Network::phyModeOf(G::ht, "2.4", 144.4), P::n);
    // Legacy frames need more than their generation: 5 GHz means a, while at 2.4 GHz the rate
    // decides, 54 being beyond what b can send and 11 within it. Without a rate the two cannot be
    // told apart, so the mode is none.
    EXPECT_EQ(Network::phyModeOf(G::legacy, "5", 54), P::a);
    EXPECT_EQ(Network::phyModeOf(G::legacy, "2.4", 54), P::g);
    EXPECT_EQ(Network::phyModeOf(G::legacy, "2.4", 11), P::b);
    EXPECT_EQ(Network::phyModeOf(G::legacy, "2.4", std::nullopt), P::none);
    EXPECT_EQ(Network::phyModeOf(std::nullopt, "5", 54), P::none);
}

TEST(NetworkTest, ConnectionJson) {
    NetworkConnection c;
    c.bsdName = "wlp3s0";
    c.name = "wlp3s0";
    c.kind = Kind::wifi;
    c.wifi = NetworkConnection::WiFi{};
    c.wifi->rssi = -54;
    auto text = Json::toJson(c, Json::Form::store);
    ASSERT_TRUE(text);
    // The stored form has its keys in alphabetical order and leaves empty optionals out: there is
    // no "address" and no "linkBitsPerSec", and "wifi" holds the signal alone.
    EXPECT_EQ(*text, R"({"bsdName":"wlp3s0","inBytesPerSec":0.0,"kind":"wifi","name":"wlp3s0","outBytesPerSec":0.0,)"
                     R"("primary":false,"wifi":{"rssi":-54}})");
    EXPECT_EQ(Json::fromJson<NetworkConnection>(*text, Json::Form::store), c);
    EXPECT_EQ(std::hash<NetworkConnection>{}(c), std::hash<NetworkConnection>{}(*Json::fromJson<NetworkConnection>(*text, Json::Form::store)));
    std::string unknownKind = *text;
    // The first match of wifi followed by a quote is the value of "kind", which stands before the
    // "wifi" key. Four characters replace four, so the text remains valid JSON and only the kind
    // is unknown; that alone refuses the whole record.
    unknownKind.replace(unknownKind.find("wifi\""), 4, "lte!");
    EXPECT_FALSE(Json::fromJson<NetworkConnection>(unknownKind, Json::Form::store));
}

TEST(NetworkTest, RealMachineReadsWithoutFailing) {
    auto counters = Network::counters();
    // One reading serves as both before and after, so each difference is 0 however busy the
    // machine is.
    auto list = Network::connections(counters, counters, 1.0);
    for (const auto& c : list) {
        EXPECT_EQ(c.inBytesPerSec, 0);
        EXPECT_FALSE(c.bsdName.empty());
    }
}

}  // namespace

}  // namespace networkTest
