/*
 * Checks how SimService turns a ticket list, a map of udids to names and process-list text into
 * the jobs, devices and apps that use simulators, and how it picks a process id out of similar
 * text. Most tests hand in the text themselves, so they give the same result on any machine;
 * nullopt stands for no text at all. The last test leaves the text argument out, which makes
 * users() read the real process table, and it starts two child scripts to be found there.
 */
#include "VantorCore/Simulators/SimService.hpp"

#include "ChildProcess.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace simServiceUsersTest {
namespace {

namespace fs = std::filesystem;
using Names = std::map<std::string, std::string>;
using Strings = std::vector<std::string>;

const std::string udidA = "0A1B2C3D-4E5F-6789-ABCD-EF0123456789";
const std::string udidB = "11111111-2222-3333-4444-555555555555";

// The defaults describe a job that counts, one that needs the simulator and has no runner, so a
// row spells out only what sets it apart.
QueueTicket ticket(std::string folder, std::string label, QueueTicket::State state,
                   std::optional<Strings> needs = Strings{"simulator"}, std::optional<std::string> runner = {}) {
    QueueTicket t;
    t.folder = std::move(folder);
    t.label = std::move(label);
    t.state = state;
    t.needs = std::move(needs);
    t.runner = std::move(runner);
    return t;
}

TEST(SimServiceUsers, DevicesAreNamedOnceAndSorted) {
    const std::string ps =
        "launchd_sim /Library/Developer/CoreSimulator/Devices/" + udidB + "/data/var/run/launchd_bootstrap.plist\n"
        "launchd_sim no device here\n"
        "launchd_sim /Devices/" + udidA + "/a " + udidB + "\n"
        "launchd_sim /devices/" + std::string("0a1b2c3d-4e5f-6789-abcd-ef0123456789") + "\n"
        "xpcproxy /usr/lib/launchd_sim " + udidB + "\n"
        "zsh /bin/launchd_simulate " + udidA + "\n";
    // Only udidA has a name here, so udidB is listed as the bare udid. It comes first because "1"
    // sorts before "i".
    Names names{{udidA, "iPhone 15"}};
    // The lower-case udid names the same device; the last line is no device process.
    EXPECT_EQ(SimService::users({}, names, ps).devices, (Strings{udidB, "iPhone 15"}));
    // Duplicates are judged by the name shown, not by the udid: two devices that are both called
    // "Same" give one entry.
    EXPECT_EQ(SimService::users({}, {{udidA, "Same"}, {udidB, "Same"}}, ps).devices, (Strings{"Same"}));
}

TEST(SimServiceUsers, AppsAreRecognisedByTheirPrograms) {
    // The two Xcode lines, one of them from a beta bundle with an extra argument, give a single
    // entry, and the result is sorted rather than in line order.
    const std::string ps =
        "Simulator /Applications/Xcode.app/Contents/Developer/Applications/Simulator.app/Contents/MacOS/Simulator\n"
        "Xcode /Applications/Xcode.app/Contents/MacOS/Xcode\n"
        "Xcode /Applications/Xcode-beta.app/Contents/MacOS/Xcode -x\n"
        "node /opt/claude-ios-sim/server.js\n"
        "helper /x/FBSimulatorControl.framework/helper\n"
        "bash echo Simulator Xcode\n";
    EXPECT_EQ(SimService::users({}, {}, ps).apps, (Strings{"Claude", "Simulator", "Xcode"}));
    // Invalid bytes do not lose the line.
    EXPECT_EQ(SimService::users({}, {}, std::string("\xff\xfe /Xcode.app/Contents/MacOS/Xcode\n")).apps, (Strings{"Xcode"}));
}

TEST(SimServiceUsers, JobsAreRunningLocalSimulatorJobsInQueueOrder) {
    // Four of the eight tickets drop out: the waiting one, the one with a runner, the one without
    // needs and the one that needs only the network.
    const std::vector<QueueTicket> tickets = {
        ticket("/Users/me/Projects/App", "UI tests", QueueTicket::State::running),
        ticket("", "UI tests", QueueTicket::State::running),
        ticket("/Users/me/Projects/App", "waiting", QueueTicket::State::waiting),
        ticket("/Users/me/Projects/App", "remote", QueueTicket::State::running, Strings{"simulator"}, "studio"),
        ticket("/Users/me/Projects/App", "no needs", QueueTicket::State::running, std::nullopt),
        ticket("/Users/me/Projects/App", "other needs", QueueTicket::State::running, Strings{"network"}),
        ticket("/Users/me/Lib/", "trailing", QueueTicket::State::running, Strings{"network", "simulator"}),
        ticket("/", "root", QueueTicket::State::running),
    };
    // With nullopt for the text, devices and apps must stay empty even where Xcode is running.
    SimService::Users users = SimService::users(tickets, {}, std::nullopt);
    // The order is that of the tickets, not the alphabet. The folder's last part goes before the
    // label, and a trailing slash does not hide it: "/Users/me/Lib/" gives "Lib". An empty folder
    // and "/" have no last part, so the label stands alone.
    EXPECT_EQ(users.jobs, (Strings{"App: UI tests", "UI tests", "Lib: trailing", "root"}));
    EXPECT_TRUE(users.devices.empty());
    EXPECT_TRUE(users.apps.empty());
    EXPECT_FALSE(users.isEmpty());
    EXPECT_TRUE(SimService::users({}, {}, std::nullopt).isEmpty());
}

TEST(SimServiceUsers, ServicePIDIsTheFirstLineThatParses) {
    struct Case {
        std::optional<std::string> ps;
        std::optional<std::int32_t> pid;
    };
    // A line that names the service but has no usable number is passed over and the search goes
    // on, so "x" leads to 77 on the next line. 99999999999 is beyond the 32-bit maximum of
    // 2147483647 and gives no pid rather than a cut-off one.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"  12 launchd\n  345 com.apple.CoreSimulator.CoreSimulatorService\n", 345},
        {"x com.apple.CoreSimulator.CoreSimulatorService\n 77 com.apple.CoreSimulator.CoreSimulatorService\n", 77},
        {"99999999999 com.apple.CoreSimulator.CoreSimulatorService\n", std::nullopt},
        {"com.apple.CoreSimulator.CoreSimulatorService\n", std::nullopt},
        {"12 com.apple.CoreSimulator.Other\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SimService::servicePID(c.ps), c.pid) << c.ps.value_or("<none>");
}


// A device and Xcode as this machine's process table shows them: scripts that keep their
// own names, a device's naming its folder. The udid is this test's own, so a device a
// test beside this one fakes is told apart.
TEST(SimServiceUsers, DevicesAndAppsAreReadFromTheProcessTable) {
    // Eight hex digits for the pid and 28 fixed characters make the 36 of a udid, and one more
    // holds the closing zero.
    char own[37];
    std::snprintf(own, sizeof own, "%08X-9999-4444-8888-0123456789AB", static_cast<unsigned>(::getpid()));
    const std::string udid = own;
    TestFolder folder;
    const fs::path device = folder / "launchd_sim";
    const fs::path xcode = folder / "Xcode.app/Contents/MacOS/Xcode";
    fs::create_directories(xcode.parent_path());
    for (const fs::path& program : {device, xcode}) {
        // The stream is a temporary, so the script is written and closed when the statement ends;
        // Linux can refuse to execute a file that is still open for writing.
        std::ofstream(program) << "#!/bin/sh\nwhile :; do sleep 1; done\n";
        ::chmod(program.c_str(), 0755);
    }
    const std::string data = "/Users/x/Library/Developer/CoreSimulator/Devices/" + udid + "/data";
    const auto started = [](const fs::path& program, const std::string& argument) {
        // The scripts loop for ever, so the child asks the kernel to kill it when its parent dies.
        // That setting outlasts the exec.
        return startChild([program, argument] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
            // Reached only if the exec fails, since a successful one replaces the child's program.
            return 127;
        });
    };
    ChildGuard deviceRuns = started(device, data);
    ChildGuard xcodeRuns = started(xcode, "-psn");
    const auto has = [](const Strings& list, const std::string& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    SimService::Users users;
    // A child shows its new name only after its exec, so the table is read again every 10 ms, with
    // about 30 seconds of pauses at most, until both are seen.
    for (int i = 0; i < 3000; ++i) {
        users = SimService::users({}, {{udid, "Stand-in iPhone"}});
        if (has(users.devices, "Stand-in iPhone") && has(users.apps, "Xcode")) break;
        ::usleep(10 * 1000);
    }
    EXPECT_TRUE(has(users.devices, "Stand-in iPhone"));
    EXPECT_TRUE(has(users.apps, "Xcode"));
    deviceRuns.end();
    // No polling here: once end() has returned, the very next read must no longer find the device.
    EXPECT_FALSE(has(SimService::users({}, {{udid, "Stand-in iPhone"}}).devices, "Stand-in iPhone"));
}

}  // namespace

}  // namespace simServiceUsersTest
