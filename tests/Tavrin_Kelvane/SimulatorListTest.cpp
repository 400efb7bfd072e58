// The simulator devices the monitor publishes: booted devices as the sample's processes
// show them, named from their folders under the home folder, in name order.

#include "QuietMonitor.hpp"
#include "EventLoop.hpp"

#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace simulatorListTest {
namespace {

// Writes a device folder whose plist holds a name and nothing else. The name is pasted into the
// XML as it is, so it must not contain & or <.
void nameDevice(const std::filesystem::path& devices, const std::string& udid, const std::string& name) {
    Files::createDirectories(devices / udid);
    Files::writeAtomically(devices / udid / "device.plist",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>name</key><string>" + name + "</string></dict></plist>\n");
}

ProcessSample launchdSim(std::int32_t pid, const std::filesystem::path& devices, const std::string& udid) {
    ProcessSample s;
    s.pid = pid;
    s.ppid = 1;
    s.name = "launchd_sim";
    s.path = "/usr/lib/launchd_sim";
    // The device is identified by the udid inside this path, as no other field of the sample
    // carries it.
    s.arguments = "launchd_sim " + (devices / udid / "data/var/run/launchd_bootstrap.plist").string();
    return s;
}

}  // namespace

TEST(SimulatorList, BootedDevicesArePublishedByNameThenUdid) {
    TestFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    const std::filesystem::path devices = home / "Library/Developer/CoreSimulator/Devices";
    const std::string a = "AAAAAAAA-0000-0000-0000-000000000001", b = "BBBBBBBB-0000-0000-0000-000000000002",
                      c = "CCCCCCCC-0000-0000-0000-000000000003";
    // Two devices share a name, so the order between them can come just from the udid.
    nameDevice(devices, a, "iPhone 15");
    nameDevice(devices, b, "iPad");
    nameDevice(devices, c, "iPhone 15");

    Monitor::Options o;
    o.sample = [] {
        VantorSnapshot s;
        s.metrics.timestamp = Clock::now();
        return s;
    };
    // Captures the paths and udids by reference, which works because they are declared before the
    // monitor and so outlive it. The list starts with c, so it is in neither expected order.
    o.processes = [&] {
        // The ledger's own order is by udid; the published one by name, then udid.
        return std::vector<ProcessSample>{launchdSim(90003, devices, c), launchdSim(90001, devices, a),
                                          launchdSim(90002, devices, b)};
    };
    o.extrasReaders = quietExtrasReaders();
    Monitor monitor(std::move(o));
    // The devices are published while events run, not by the constructor.
    ASSERT_TRUE(pumpUntil([&] { return !monitor.simulators().empty(); }));
    std::vector<std::string> order;
    for (const SimLedger::Device& d : monitor.simulators()) order.push_back(d.name + " " + d.udid);
    // "iPad" sorts before "iPhone" at the third letter, a before h.
    EXPECT_EQ(order, (std::vector<std::string>{"iPad " + b, "iPhone 15 " + a, "iPhone 15 " + c}));

    monitor.willTerminate();
}

}  // namespace simulatorListTest
