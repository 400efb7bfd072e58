/*
 * Runs NetLinks against fixture folders laid out like /proc and /sys, against small tables written
 * into a temporary folder, and against the running machine. The readers take the root folder as an
 * argument, so the code that reads the real system also reads text whose right answer is known.
 * Address lists cannot be fixed in this way, so they are compared with what getifaddrs returns,
 * once here and once in a forked child with its own network namespace. The child answers through
 * its exit status: 0 for equal lists, 1 for different ones, 3 when the namespace could not be set
 * up, which skips the test.
 */
#include "Platform/NetLinks.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

const std::filesystem::path sys = TAVRIN_FIXTURES "/sys/laptop";
// Takes the place of /proc itself, not of /proc/net: the tables are looked up below it as
// net/route, net/wireless and so on, so the temporary folders further down create "net" first.
const std::filesystem::path proc = TAVRIN_FIXTURES "/proc-net/laptop";

TEST(NetLinksTest, ByteCountersFromProcNetDev) {
    auto counters = NetLinks::byteCounters(proc);
    // The size is checked before the lookups, because operator[] on a map adds an entry for a
    // missing name and would change the count.
    EXPECT_EQ(counters.size(), 7u);
    // 10000000000 does not fit in 32 bits (the limit is 4294967295), so a counter cut to that
    // width fails here.
    EXPECT_EQ(counters["enp0s31f6"], (NetLinks::ByteCount{10000000000ULL, 2000000000ULL}));
    EXPECT_EQ(counters["wg0"], (NetLinks::ByteCount{4000000, 1000000}));
    EXPECT_TRUE(NetLinks::byteCounters("/nonexistent").empty());
}

TEST(NetLinksTest, LinkFacts) {
    auto wired = NetLinks::link("enp0s31f6", sys);
    ASSERT_TRUE(wired);
    EXPECT_TRUE(wired->physical);
    EXPECT_FALSE(wired->wireless);
    EXPECT_EQ(wired->hardwareType, 1);
    EXPECT_EQ(wired->speedMbps, 1000.0);
    EXPECT_EQ(wired->driver, "e1000e");

    auto radio = NetLinks::link("wlp3s0", sys);
    ASSERT_TRUE(radio);
    EXPECT_TRUE(radio->wireless);
    EXPECT_FALSE(radio->speedMbps);  // "-1"

    auto bridge = NetLinks::link("docker0", sys);
    ASSERT_TRUE(bridge);
    EXPECT_FALSE(bridge->physical);
    EXPECT_EQ(bridge->driver, "");

    EXPECT_FALSE(NetLinks::link("missing0", sys));
    // Joined to a folder of links, this name would climb out and could lead back to a real one, so
    // it has to be turned down as a name. The empty string below would lead to the folder itself.
    EXPECT_FALSE(NetLinks::link("../net/lo", sys));
    EXPECT_FALSE(NetLinks::link("", sys));
}

TEST(NetLinksTest, DefaultRoute) {
    EXPECT_EQ(NetLinks::defaultRouteLink(proc), "enp0s31f6");  // the lower metric wins

    TestFolder folder;
    Files::createDirectories(folder / "net");
    // No IPv4 default: the IPv6 one, skipping the unreachable default on lo.
    Files::writeAtomically(folder / "net/route", "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
                                                 "eth0\t0000000A\t00000000\t0001\t0\t0\t0\t0000FFFF\n");
    // The numbers are hexadecimal. The eth0 row has the better metric (100 against 400) but a
    // prefix length of 40, that is 64 bits, so it is not a default route. The lo row has prefix
    // 00, but its flags 00200200 hold the reject bit 0200 and lack the up bit 1.
    Files::writeAtomically(folder / "net/ipv6_route",
                           "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                           "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n"
                           "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                           "fe800000000000000000000000000001 00000400 00000001 00000000 00450003   wlan0\n"
                           "20010db8000000000000000000000000 40 00000000000000000000000000000000 00 "
                           "00000000000000000000000000000000 00000100 00000001 00000000 00000001   eth0\n");
    EXPECT_EQ(NetLinks::defaultRouteLink(folder.path()), "wlan0");
    EXPECT_FALSE(NetLinks::defaultRouteLink("/nonexistent"));
}

TEST(NetLinksTest, DefaultGateways) {
    // The order is compared too: wlp3s0 comes first although DefaultRoute picks enp0s31f6 from the
    // same folder for its lower metric, so this list does not run from the lowest metric up.
    EXPECT_EQ(NetLinks::defaultGateways(proc),
              (std::vector<NetLinks::Gateway>{{"wlp3s0", "192.168.1.1"}, {"enp0s31f6", "10.0.0.1"}}));

    // Routes without a gateway flag, a zero gateway, rejected or down routes give nothing.
    TestFolder folder;
    Files::createDirectories(folder / "net");
    // In the flags, 1 is up, 2 is gateway and 0200 is reject. eth1 (0001) has an address but no
    // gateway bit, eth2 (0203) is rejected and eth3 (0002) is not up; only eth9 (0003) has what is
    // needed.
    Files::writeAtomically(folder / "net/route", "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
                                                 "wg0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\n"
                                                 "eth1\t00000000\t0100080A\t0001\t0\t0\t0\t00000000\n"
                                                 "eth2\t00000000\t0100080A\t0203\t0\t0\t0\t00000000\n"
                                                 "eth3\t00000000\t0100080A\t0002\t0\t0\t0\t00000000\n"
                                                 "eth9\t00000000\t0100080A\t0003\t0\t0\t0\t00000000\n");
    // 0100080A is read from its last byte to its first: 0A, 08, 00, 01 gives 10.8.0.1.
    EXPECT_EQ(NetLinks::defaultGateways(folder.path()), (std::vector<NetLinks::Gateway>{{"eth9", "10.8.0.1"}}));
    EXPECT_TRUE(NetLinks::defaultGateways("/nonexistent").empty());
}

TEST(NetLinksTest, WirelessSignal) {
    auto signals = NetLinks::wirelessSignals(proc);
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].name, "wlp3s0");
    EXPECT_EQ(signals[0].levelDbm, -54);

    TestFolder folder;
    Files::createDirectories(folder / "net");
    Files::writeAtomically(folder / "net/wireless", "Inter-| sta-|   Quality\n face | tus | link level noise\n"
                                                    " wlan0: 0000   70.  186.  0  0 0 0 0 0 0\n");
    signals = NetLinks::wirelessSignals(folder.path());
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_FALSE(signals[0].levelDbm);  // a relative level, not dBm
}

TEST(NetLinksTest, NumericHosts) {
    NetLinks::Address v4{"eth0", 0, AF_INET, {192, 0, 2, 7}};
    EXPECT_EQ(NetLinks::numericHost(v4), "192.0.2.7");
    // The longest run of zeros becomes "::" and the leading zero of 0db8 is dropped, so sixteen
    // bytes end up as 2001:db8::1.
    NetLinks::Address v6{"eth0", 0, AF_INET6, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
    EXPECT_EQ(NetLinks::numericHost(v6), "2001:db8::1");
    NetLinks::Address link{"eth0", 0, AF_PACKET, {}};
    EXPECT_FALSE(NetLinks::numericHost(link));
    // Two bytes are too few for the family. A conversion that went by the family alone would read
    // four and run past the end of the vector.
    NetLinks::Address shortV4{"eth0", 0, AF_INET, {1, 2}};
    EXPECT_FALSE(NetLinks::numericHost(shortV4));
}

// The address list as getifaddrs gives it, in the same terms.
std::vector<std::tuple<std::string, unsigned, int, std::vector<std::uint8_t>>> fromGetifaddrs() {
    std::vector<std::tuple<std::string, unsigned, int, std::vector<std::uint8_t>>> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        // getifaddrs leaves ifa_addr null for an entry without an address; such an entry is kept
        // with family 0 and no bytes.
        int family = a->ifa_addr ? a->ifa_addr->sa_family : 0;
        std::vector<std::uint8_t> bytes;
        if (family == AF_INET) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr);
            bytes.assign(b, b + 4);
        } else if (family == AF_INET6) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(&reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr);
            bytes.assign(b, b + 16);
        }
        // The name and bytes are copied here because freeifaddrs releases everything the list
        // points to. Families other than IPv4 and IPv6 keep an empty byte list, and NetLinks has
        // to report them in the same way.
        out.emplace_back(a->ifa_name, a->ifa_flags, family, bytes);
    }
    ::freeifaddrs(list);
    return out;
}

bool sameAsGetifaddrs() {
    std::vector<std::tuple<std::string, unsigned, int, std::vector<std::uint8_t>>> read;
    for (const NetLinks::Address& a : NetLinks::addresses()) read.emplace_back(a.name, a.flags, a.family, a.bytes);
    // An empty list counts as a failure: fromGetifaddrs returns one on error, and two empty lists
    // would otherwise compare equal. The order of the entries matters as well.
    return !read.empty() && read == fromGetifaddrs();
}

// The list is the one getifaddrs gives, here and in a network namespace of the test's own
// holding what getifaddrs treats apart: an IPv4 address under another label, a
// point-to-point address with its peer, IPv6 addresses, a link that is down and one
// without any address.
TEST(NetLinksTest, TheAddressListIsTheOneGetifaddrsGives) {
    EXPECT_TRUE(sameAsGetifaddrs());
    // unshare changes the process that calls it, so a child is used up for it and the test process
    // keeps its own network. The child also has a single thread, which CLONE_NEWUSER demands. It
    // leaves by _exit, so the test program's exit handlers do not run twice.
    const pid_t child = ::fork();
    if (child == 0) {
        // Both ids are read before unshare; afterwards they are unmapped and would come back as
        // the overflow id.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ::_exit(3);
        // The kernel accepts only one write to an id map, so a short write is a failure and is not
        // continued.
        auto put = [](const char* path, const std::string& text) {
            const int out = ::open(path, O_WRONLY | O_CLOEXEC);
            const bool ok = out >= 0 && ::write(out, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (out >= 0) ::close(out);
            return ok;
        };
        // The order matters: without privilege, gid_map can be written only after setgroups is
        // denied. For uid 1000 the map reads "0 1000 1", which makes that user root inside the
        // namespace.
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            ::_exit(3);
        const char* script =
            "/usr/sbin/ip link set lo up && "
            "/usr/sbin/ip link add wg0 type veth peer name eth0 && "
            "/usr/sbin/ip link add eth1 type veth peer name eth2 && "
            "/usr/sbin/ip address add 10.9.0.2/24 dev wg0 && "
            "/usr/sbin/ip address add 10.9.1.2/24 label wg0:1 dev wg0 && "
            "/usr/sbin/ip address add 10.7.0.1 peer 10.7.0.2 dev eth0 && "
            "/usr/sbin/ip address add 2001:db8::7/64 nodad dev eth0 && "
            "/usr/sbin/ip link set wg0 up && /usr/sbin/ip link set eth0 up && /usr/sbin/ip link set eth1 up";
        if (std::system(script) != 0) ::_exit(3);
        ::_exit(sameAsGetifaddrs() ? 0 : 1);
    }
    // A failed fork gives -1, which waitpid would take to mean any child.
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no network namespace of its own with links can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the lists differ in the namespace";
}

TEST(NetLinksTest, RealMachineReadsWithoutFailing) {
    NetLinks::byteCounters();
    // The result is dropped, since a link can vanish between the listing and the read.
    for (const auto& name : NetLinks::linkNames()) NetLinks::link(name);
    auto list = NetLinks::addresses();
    for (const auto& a : list) EXPECT_FALSE(a.name.empty());
    NetLinks::defaultRouteLink();
    NetLinks::wirelessSignals();
}

}  // namespace
