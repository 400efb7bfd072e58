// The monitor run by its driver in network and mount namespaces of its own (unshare -rnm,
// with a /sys of that network namespace): a link "wg7" (dummy, else veth) coming up is logged as
// "vpn_up" "VPN (wg7)"; gone and back within 8 s it is nothing; gone for longer it is one
// "vpn_drop" and one entry of vpn-drops.json. Skipped where such namespaces are refused.

#include "MonitorDriver.hpp"

#include "Platform/Bounded.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace driverVPNInNamespaceTest {
namespace {

namespace fs = std::filesystem;
using monitorDriver::Driver;

// Runs `ip` inside the driver's user and network namespaces.
bool ip(pid_t driver, const std::string& arguments) {
    std::vector<std::string> words{"-t", std::to_string(driver), "-U", "-n", "--preserve-credentials", "ip"};
    std::istringstream split(arguments);
    for (std::string word; split >> word;) words.push_back(word);
    return Bounded::run("/usr/bin/nsenter", words, 30).status == 0;
}

// "wg7" with its address, up: a dummy link, or where the kernel has none a veth pair whose
// other end only gives it a carrier.
bool addTunnel(pid_t driver) {
    if (!ip(driver, "link add wg7 type dummy")) {
        if (!ip(driver, "link add wg7 type veth peer name peer7") || !ip(driver, "link set peer7 up")) return false;
    }
    return ip(driver, "addr add 10.9.0.2/24 dev wg7") && ip(driver, "link set wg7 up");
}

std::vector<std::string> vpnActions(const fs::path& store) {
    std::vector<std::string> out;
    for (const VantorStore::Action& a : VantorStore::recentActions(store / VantorStore::actionsFile().filename(), 200))
        if (a.kind.starts_with("vpn_")) out.push_back(a.kind + " " + a.name);
    return out;
}

TEST(DriverVPNInNamespace, ATunnelUpBackWithinEightSecondsAndDropped) {
    if (Bounded::run("/usr/bin/unshare", {"-rnm", "/bin/true"}, 30).status != 0)
        GTEST_SKIP() << "unshare -rnm is not permitted here";
    TestFolder store;
    Driver driver(false, {{"TAVVAN_STORE_DIR", store.path().string()}},
                  {"/usr/bin/unshare", "-rnm", "/bin/sh", "-c", "mount -t sysfs none /sys && exec \"$0\""});
    ASSERT_TRUE(driver.started());
    ASSERT_EQ(driver.send("tick"), "ok") << driver.err();  // the first look knows no tunnel
    const pid_t pid = driver.pid();
    ASSERT_TRUE(addTunnel(pid));
    ASSERT_TRUE(driver.passAt(3));
    EXPECT_EQ(vpnActions(store.path()), std::vector<std::string>{"vpn_up VPN (wg7)"});
    // Gone and back within 8 s: nothing.
    ASSERT_TRUE(ip(pid, "link del wg7"));
    ASSERT_TRUE(driver.passAt(3));
    ASSERT_TRUE(driver.passAt(3));
    ASSERT_TRUE(addTunnel(pid));
    ASSERT_TRUE(driver.passAt(1));
    EXPECT_EQ(vpnActions(store.path()), std::vector<std::string>{"vpn_up VPN (wg7)"});
    // Gone for good: dropped once it has been missing 8 s since the first look without it.
    ASSERT_TRUE(ip(pid, "link del wg7"));
    ASSERT_TRUE(driver.passAt(3));  // first seen missing
    ASSERT_TRUE(driver.passAt(3));
    ASSERT_TRUE(driver.passAt(3));  // missing 6 s
    EXPECT_EQ(vpnActions(store.path()).size(), 1u);
    ASSERT_TRUE(driver.passAt(3));  // missing 9 s
    // Newest first.
    EXPECT_EQ(vpnActions(store.path()), (std::vector<std::string>{"vpn_drop VPN (wg7)", "vpn_up VPN (wg7)"}));
    EXPECT_TRUE(fs::exists(store.path() / "vpn-drops.json"));
    EXPECT_EQ(driver.send("quit"), "ok");
    EXPECT_EQ(driver.finish(), 0);
}

}  // namespace
}  // namespace driverVPNInNamespaceTest
