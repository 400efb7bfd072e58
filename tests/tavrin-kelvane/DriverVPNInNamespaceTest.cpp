// The monitor run by its driver in network and mount namespaces of its own (unshare -rnm,
// with a /sys of that network namespace): a link "wg7" (dummy, else veth) coming up is logged as
// "vpn_up" "VPN (wg7)"; gone and back within 8 s it is nothing; gone for longer it is one
// "vpn_drop" and one entry of vpn-drops.json, and the owner's notice "VPN отключился: VPN (wg7)"
// reaches a notification server on the namespace's own session bus (a bus outside would be
// out of reach: its socket is an abstract one, which belongs to the network namespace).
// Skipped where such namespaces are refused.

#include "MonitorDriver.hpp"

#include "Platform/Bounded.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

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

// A notification server for the namespace's bus: it writes "title|body" a line for each
// notice to argv[1] and creates argv[2] once it owns its name.
const char* const recorder = R"py(import sys
from gi.repository import Gio, GLib
xml = """<node><interface name="org.freedesktop.Notifications">
<method name="GetCapabilities"><arg type="as" direction="out"/></method>
<method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
<arg type="s" direction="out"/><arg type="s" direction="out"/></method>
<method name="CloseNotification"><arg type="u" direction="in"/></method>
<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
</interface></node>"""
count = [0]
def call(connection, sender, path, interface, method, args, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("recorder", "test", "1", "1.2")))
    elif method == "CloseNotification":
        invocation.return_value(None)
    else:
        count[0] += 1
        with open(sys.argv[1], "a") as out:
            out.write("%s|%s\n" % (args[3], args[4]))
        invocation.return_value(GLib.Variant("(u)", (count[0],)))
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object("/org/freedesktop/Notifications", Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0], call, None, None)
def owned(*_):
    open(sys.argv[2], "w").close()
Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE, owned, None)
GLib.MainLoop().run()
)py";

std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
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
    if (::access("/usr/bin/dbus-run-session", X_OK) != 0 || ::access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "dbus-run-session or python3 is not installed";
    TestFolder store, bus;
    std::ofstream(bus / "recorder.py") << recorder;
    // The namespace's own bus, the recorder on it, then the driver.
    const std::string inside = "/usr/bin/python3 " + (bus / "recorder.py").string() + " " + (bus / "notices").string() +
                               " " + (bus / "ready").string() + " & for i in $(seq 600); do [ -e " +
                               (bus / "ready").string() + " ] && break; sleep 0.1; done; exec \"$0\"";
    Driver driver(false, {{"TAVVAN_STORE_DIR", store.path().string()}},
                  {"/usr/bin/unshare", "-rnm", "/bin/sh", "-c",
                   QString::fromStdString("mount -t sysfs none /sys && exec dbus-run-session -- /bin/sh -c '" + inside +
                                          "' \"$0\"")});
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
    ASSERT_EQ(driver.send("notices"), "ok");
    const std::vector<std::string> notices = linesOf(bus / "notices");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices.front().starts_with("VPN отключился: VPN (wg7)|")) << notices.front();
    EXPECT_EQ(driver.send("quit"), "ok");
    EXPECT_EQ(driver.finish(), 0);
}

}  // namespace
}  // namespace driverVPNInNamespaceTest
