/*
 * Checks how SimulatorDevices reads device names from folders, takes a UDID out of a process's
 * arguments, and works out which devices are in use and which processes belong to them. The
 * process lists are built by hand with process and launchdSim, so no simulator has to run; only
 * the names test reads the disk. simulatorDevices gets the live processes, the tasks, the devices
 * already known and the names, and the later tests vary one or more of these.
 */
#include "VantorCore/Guard/SimulatorDevices.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace simulatorDevicesTest {

namespace {

const std::filesystem::path fixture = std::filesystem::path(TAVRIN_FIXTURES) / "simulator-devices";

constexpr const char* phone = "11111111-2222-3333-4444-555555555555";
constexpr const char* pad = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";
constexpr const char* watch = "0A0A0A0A-1B1B-2C2C-3D3D-4E4E4E4E4E4E";

ProcessSample process(std::int32_t pid, std::int32_t ppid, std::string name, std::string arguments) {
    ProcessSample s;
    s.pid = pid;
    s.ppid = ppid;
    s.name = std::move(name);
    s.arguments = std::move(arguments);
    return s;
}

// The UDID follows the first "/Devices/" in the arguments, which is where simulatorUDID looks. The
// parent is 1, so a device's server starts its own tree.
ProcessSample launchdSim(std::int32_t pid, const std::string& udid) {
    return process(pid, 1, "launchd_sim",
                   "/Library/Developer/CoreSimulator/Volumes/iOS/launchd_sim /Users/me/Library/Developer/CoreSimulator/Devices/" +
                       udid + "/data/var/run/launchd_bootstrap.plist");
}

std::vector<std::int32_t> pidsOf(const std::vector<ProcessSample>& samples) {
    std::vector<std::int32_t> pids;
    for (const ProcessSample& s : samples) pids.push_back(s.pid);
    return pids;
}

}  // namespace

TEST(SimulatorDevices, NamesFromTheDeviceFolders) {
    // An entry need not look like a UDID, and a leading dot doesn't hide it.
    const SimulatorDevices::Names expected{
        {phone, "iPhone 15 Pro"}, {pad, "iPad & Pencil (A16)"}, {".hidden-device", "Hidden Watch"}};
    EXPECT_EQ(SimulatorDevices::simulatorNames(fixture), expected);

    TestFolder folder;
    // The devices folder may itself be a symbolic link and must give the same names. A missing
    // folder gives an empty result.
    std::filesystem::create_directory_symlink(fixture, folder / "Devices");
    EXPECT_EQ(SimulatorDevices::simulatorNames(folder / "Devices"), expected);
    EXPECT_TRUE(SimulatorDevices::simulatorNames(folder / "missing").empty());
    EXPECT_EQ(SimulatorDevices::devicesFolder("/home/me"), "/home/me/Library/Developer/CoreSimulator/Devices");
}

TEST(SimulatorDevices, UDIDOfALaunchdSimProcess) {
    // z is no hexadecimal digit, so this value passes on its shape alone: 36 characters with four
    // hyphens.
    const std::string udid36 = "zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz";
    struct Case {
        std::string name, arguments;
        std::optional<std::string> expected;
    };
    // The process name has to be launchd_sim and the folder name is matched with its capital
    // letter. If the text after the first "/Devices/" has the wrong shape, there is no result,
    // even when a good UDID comes later.
    const std::vector<Case> cases{
        {"launchd_sim", "/a/Devices/" + std::string(phone) + "/data", phone},
        {"launchd_sim", "/a/Devices/" + udid36, udid36},
        {"launchd_sim", "/a/Devices/zzzzzzzz-zzzzzzzzz-zzzz-zzzzzzzzzzzz", std::nullopt},  // three hyphens
        {"launchd_sim", "/a/Devices/zzzzzzzz-zzz-zzzz-zzzz-zzzz-zzzzzzzzzz", std::nullopt},  // five hyphens
        {"launchd_sim", "/a/Devices/" + udid36.substr(0, 35), std::nullopt},
        {"launchd_sim", "/a/Devices/short /b/Devices/" + std::string(phone), std::nullopt},  // only the first counts
        {"launchd_sim", "/a/devices/" + std::string(phone), std::nullopt},
        {"launchd", "/a/Devices/" + std::string(phone), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SimulatorDevices::simulatorUDID(process(5, 1, c.name, c.arguments)), c.expected) << c.arguments;
}

TEST(SimulatorDevices, DevicesAddressedByUDIDOrUniqueName) {
    // The pad and the watch share a name, so that name can't tell which one is meant and selects
    // neither. Their UDIDs still work.
    const SimulatorDevices::Names names{{phone, "iPhone 15"}, {pad, "iPad Air"}, {watch, "iPad Air"}};
    // All three devices have a live server, so a device missing from a result was not matched in
    // the arguments; it was not dropped for being gone.
    const std::vector<ProcessSample> readings{launchdSim(100, phone), process(101, 100, "SpringBoard", "sb"),
                                              process(102, 101, "MyApp", "app"), launchdSim(200, pad),
                                              launchdSim(300, watch)};
    struct Case {
        std::string arguments;
        std::set<std::string> expected;
    };
    // A name must end where the argument ends: at a quote, a comma, the end of the text or a space
    // before the next option. A space alone isn't enough, or "iPhone 15" would match inside
    // "iPhone 15 Pro".
    const std::vector<Case> cases{
        {"xcodebuild test -destination platform=iOS Simulator,name=iPhone 15 -quiet", {phone}},
        {"xcodebuild test -destination platform=iOS Simulator,name=iPhone 15", {phone}},
        {"xcodebuild test -destination 'platform=iOS Simulator,name=iPhone 15'", {phone}},
        {"xcodebuild test -destination platform=iOS Simulator,name=iPhone 15,OS=17.0", {phone}},
        {"xcodebuild test -destination platform=iOS Simulator,name=iPhone 15 Pro -quiet", {}},
        {"simctl boot \"iPhone 15\"", {phone}},
        {"xcodebuild test -destination platform=iOS Simulator,name=iPad Air -quiet", {}},  // shared name
        {"simctl install " + std::string(watch) + " App.app", {watch}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const std::vector<ProcessSample> tasks{process(50, 1, "xcodebuild", c.arguments)};
        // No device is passed as already known, so whatever is found comes from the task's
        // arguments.
        EXPECT_EQ(SimulatorDevices::simulatorDevices(readings, tasks, {}, names).devices, c.expected) << c.arguments;
    }
}

TEST(SimulatorDevices, KnownDevicesStayWhileLiveAndBringTheirProcesses) {
    const std::vector<ProcessSample> readings{launchdSim(100, phone), process(101, 100, "SpringBoard", ""),
                                              process(103, 100, "backboardd", ""), process(102, 101, "MyApp", ""),
                                              launchdSim(200, watch)};
    const auto use = SimulatorDevices::simulatorDevices(readings, {}, {phone, watch, pad}, {{phone, "iPhone 15"}});
    // The pad is not served by a launchd_sim any more.
    EXPECT_EQ(use.devices, (std::set<std::string>{phone, watch}));
    // The order is that of a walk that takes the newest entry first: of the servers 100 and 200 it
    // takes 200, then 100; of the children 101 and 103 it takes 103, then 101, and then 102 below
    // it.
    EXPECT_EQ(pidsOf(use.processes), (std::vector<std::int32_t>{200, 100, 103, 101, 102}));
    // Names are keyed by the pid of the device's launchd_sim. The watch has no entry in the names
    // given, so it gets the general word.
    EXPECT_EQ(use.names, (std::map<std::int32_t, std::string>{{100, "iPhone 15"}, {200, "Simulator"}}));
}

TEST(SimulatorDevices, AParentLoopUnderADeviceEnds) {
    ProcessSample server = launchdSim(100, phone);
    // Now 100 and 101 are each other's parent. Each must be listed once; a walk that didn't
    // remember what it had visited would never end.
    server.ppid = 101;
    const std::vector<ProcessSample> readings{server, process(101, 100, "loop", "")};
    const auto use = SimulatorDevices::simulatorDevices(readings, {}, {phone}, {});
    EXPECT_EQ(pidsOf(use.processes), (std::vector<std::int32_t>{100, 101}));
}

}  // namespace simulatorDevicesTest
