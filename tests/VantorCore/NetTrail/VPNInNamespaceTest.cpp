// VPN detection on real links: dummy links in a network namespace of the test's own
// (unshare -rn, with a mount namespace for a /sys of that network namespace), read by the
// trail driver from inside it. Skipped where unprivileged
// namespaces are not permitted.

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace vpnInNamespaceTest {
namespace {

struct Outcome {
    int status = -1;
    std::string output;
};

// Runs a shell script from a file, inside new user, network and mount namespaces when
// asked (the mount namespace lets the script mount a /sys that shows its own links).
Outcome runScript(const std::string& script, bool inNamespace) {
    TestFolder folder;
    Files::writeAtomically(folder / "script.sh", script);
    std::string command = (inNamespace ? "unshare -rnm sh " : "sh ") + (folder / "script.sh").string() + " 2>&1";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, n);
    int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// The trail driver is built beside this test program.
std::string trailDriver() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "trail-driver").string();
}

bool namespacesPermitted() { return runScript("ip link set lo up\n", true).status == 0; }

// The byte counts with their digits taken out: the kernel's own traffic on a new link
// (IPv6 neighbour discovery) is not the test's to predict.
std::string withoutCounts(std::string text) {
    for (const std::string key : {"\"inBytes\":", "\"outBytes\":"}) {
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            std::size_t digits = at + key.size();
            std::size_t end = text.find_first_not_of("0123456789", digits);
            text.replace(digits, end - digits, "N");
        }
    }
    return text;
}

TEST(VPNInNamespaceTest, TunnelsUnderlayAndFullTunnelOfDummyLinks) {
    if (!namespacesPermitted()) GTEST_SKIP() << "unshare -rn with ip is not permitted here";
    const std::string vpn = trailDriver() + " vpn --system-bus unix:path=/nonexistent/bus";
    // Each reading prints one line. A dummy link, or where the kernel has no dummy links a veth pair whose other end
    // (no address, no route, not named like a tunnel) only gives it a carrier.
    const std::string script =
        "set -e\n"
        "mount -t sysfs none /sys\n"
        "link() { ip link add $1 type dummy 2>/dev/null || { ip link add $1 type veth peer name $2; ip link set $2 up; }; }\n"
        "link wg7 peer7; ip addr add 10.9.0.2/24 dev wg7; ip link set wg7 up\n"
        "link eth9 peer9; ip addr add 10.8.0.2/24 dev eth9; ip link set eth9 up\n"
        "ip route add default via 10.8.0.1 dev eth9\n" + vpn + "\n"
        "ip route replace default dev wg7\n" + vpn + "\n"
        "ip route replace default via 10.8.0.1 dev eth9\n"
        "ip addr flush dev wg7; ip addr add 198.18.0.1/24 dev wg7\n" + vpn + "\n"
        "ip addr flush dev wg7; ip addr add 10.9.0.2/24 dev wg7; ip link set wg7 alias Tailscale\n" + vpn + "\n"
        "ip link set wg7 alias \"Office link\"\n" + vpn + "\n"
        "ip link set wg7 down\n" + vpn + "\n";
    Outcome outcome = runScript(script, true);
    ASSERT_EQ(outcome.status, 0) << outcome.output;

    const std::string readings[] = {
        // wg7 is a tunnel, eth9 the underlay; the default route runs through eth9.
        R"j({"fullTunnel":false,"tunnels":[{"bsdName":"wg7","inBytes":0,"name":"VPN (wg7)","outBytes":0}],"underlay":["eth9 10.8.0.1"]})j",
        // The default route through wg7: a full tunnel, and no underlay left.
        R"j({"fullTunnel":true,"tunnels":[{"bsdName":"wg7","inBytes":0,"name":"VPN (wg7)","outBytes":0}],"underlay":[]})j",
        // A filter's address range: no tunnel.
        R"j({"fullTunnel":false,"tunnels":[],"underlay":["eth9 10.8.0.1"]})j",
        // Named like Tailscale: no tunnel.
        R"j({"fullTunnel":false,"tunnels":[],"underlay":["eth9 10.8.0.1"]})j",
        // Any other alias names it.
        R"j({"fullTunnel":false,"tunnels":[{"bsdName":"wg7","inBytes":0,"name":"Office link","outBytes":0}],"underlay":["eth9 10.8.0.1"]})j",
        // Down: gone.
        R"j({"fullTunnel":false,"tunnels":[],"underlay":["eth9 10.8.0.1"]})j",
    };
    std::string expected;
    for (const std::string& line : readings) expected += withoutCounts(line) + "\n";
    EXPECT_EQ(withoutCounts(outcome.output), expected);
}

}  // namespace
}  // namespace vpnInNamespaceTest
