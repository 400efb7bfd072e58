/*
 * Checks which links are offered as services, their order and identity, and how a metric raised by
 * ranking is read. Links and routes are built by hand and a temporary folder tree takes the place
 * of /sys, so no real interface is touched. The three are joined inside NetGuardSystem::services:
 * a route points to its link by index, and a link finds its folder by name. A row added to one
 * list therefore needs its match in the others.
 */
#include "VantorCore/NetGuard/NetGuardLinks.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/socket.h>

namespace netGuardLinksTest {
namespace {

namespace fs = std::filesystem;

// Without a permanent address the service is identified by its name, and without a master the link
// counts as standing alone.
RtNetlink::Link link(int index, std::string name, std::vector<std::uint8_t> perm = {}, std::optional<int> master = {}) {
    RtNetlink::Link l;
    l.index = index;
    l.name = std::move(name);
    l.permAddress = std::move(perm);
    l.master = master;
    return l;
}

RtNetlink::Route route(int outputLink, std::uint32_t metric) {
    RtNetlink::Route r;
    r.family = AF_INET;
    r.outputLink = outputLink;
    r.metric = metric;
    return r;
}

// /sys/class/net with an adapter behind `adapters`, a radio among them, and aliases.
struct SysTree {
    TestFolder dir;
    SysTree(const std::vector<std::string>& adapters, const std::vector<std::string>& radios,
            const std::map<std::string, std::string>& aliases, const std::vector<std::string>& software) {
        for (const std::string& name : adapters) {
            // The device folder is what makes a link an adapter; software links get a bare folder.
            // A radio needs both lists, as wlan0 does, to have device and wireless.
            fs::create_directories(dir / "class/net" / name / "device");
        }
        for (const std::string& name : radios) fs::create_directories(dir / "class/net" / name / "wireless");
        for (const std::string& name : software) fs::create_directories(dir / "class/net" / name);
        // Written last, since a stream creates no folders. The closing newline is not part of the
        // expected name, "ISP one".
        for (const auto& [name, alias] : aliases) std::ofstream(dir / "class/net" / name / "ifalias") << alias << "\n";
    }
};

TEST(NetGuardLinks, ListsChoosableLinksInRouteOrderThenByName) {
    SysTree sys({"eth1", "eth0", "wlan0", "eth5", "enp3"}, {"wlan0"}, {{"a0", "ISP one"}}, {"a0", "b0", "br0", "tun0", "lo", "docker0"});
    const std::vector<std::uint8_t> mac{0x02, 0x00, 0x5e, 0x10, 0x00, 0x01};
    std::vector<RtNetlink::Link> links{
        link(1, "lo"),
        link(2, "eth0", mac),
        link(3, "eth1"),
        link(4, "wlan0"),
        link(5, "a0"),       // software link with a default route: listed
        link(6, "b0"),       // software link without one: not listed
        link(7, "tun0"),     // tunnel
        link(8, "docker0"),  // hidden
        link(9, "eth5", {}, 10),  // a bridge member
        link(10, "br0"),
        link(11, "enp3"),
    };
    // The values that count are a0 50, eth0 100 and wlan0 600. eth0's 1000100 would put it behind
    // wlan0 if it were taken as it stands.
    std::vector<RtNetlink::Route> defaults{
        route(4, 600),
        route(2, 1'000'100),  // ranked down by us: counts as its own 100
        route(5, 300),
        route(5, 50),  // the lowest of a link's defaults counts
        route(7, 10),
        route(0, 1),  // no link named
    };
    std::vector<NetGuardService> got = NetGuardSystem::services(links, defaults, sys.dir.path());
    std::vector<std::string> order;
    for (const NetGuardService& s : got) order.push_back(s.bsd);
    // The three routed links come by metric, then enp3 and eth1 by name. tun0 stays out despite
    // its metric of 10, and eth5 because it has a master, though it is an adapter.
    EXPECT_EQ(order, (std::vector<std::string>{"a0", "eth0", "wlan0", "enp3", "eth1"}));

    EXPECT_EQ(got[0].id, "link:a0");
    EXPECT_EQ(got[0].name, "ISP one");
    EXPECT_TRUE(got[0].present);
    // Each byte becomes two lower-case hex digits, with the leading zero kept: 0x02 gives 02 and
    // 0x5e gives 5e.
    EXPECT_EQ(got[1].id, "mac:02:00:5e:10:00:01");
    EXPECT_EQ(got[1].name, "eth0");
    EXPECT_TRUE(got[2].wifi);
    EXPECT_TRUE(got[2].present);
    EXPECT_FALSE(got[3].present);  // an adapter without a route is listed, not present
    EXPECT_FALSE(got[3].wifi);
}

TEST(NetGuardLinks, MetricsKeepTheirOwnValueWhateverRankingAdded) {
    EXPECT_EQ(NetGuardSystem::ownMetric(100), 100u);
    // 1000100 less the band of 1000000 gives 100, while 999999 lies below the band and stays as it
    // is.
    EXPECT_EQ(NetGuardSystem::ownMetric(1'000'100), 100u);
    EXPECT_EQ(NetGuardSystem::ownMetric(999'999), 999'999u);
}

}  // namespace
}  // namespace netGuardLinksTest
