// Stopping simulators: by force through their device processes, or gently through a
// (fake) xcrun.

#include "VantorCore/Actions/Simulators.hpp"

#include "Platform/ProcFs.hpp"
#include "Platform/ProcessSignals.hpp"

#include "ChildProcess.hpp"
#include "FakeProgram.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace simulatorsTest {
namespace {

namespace fs = std::filesystem;

// The user id whose devices the table test asks for; mine + 1 is somebody else.
constexpr std::uint32_t mine = 501;

ProcessReading device(std::int32_t pid, std::string name, std::string path, std::uint32_t uid = mine) {
    ProcessReading r;
    r.pid = pid;
    r.uid = uid;
    r.name = std::move(name);
    r.path = std::move(path);
    return r;
}

// Pids 10 to 50 run from below CoreSimulator/Devices, with 10 owned by another user. Pids 60 and
// 70 have simulator names but paths elsewhere, so a name alone must not make a process a device.
ProcessMap simulatorTable() {
    const std::string devices = "/home/u/Library/Developer/CoreSimulator/Devices/";
    ProcessMap table;
    for (ProcessReading r : {device(40, "SpringBoard", devices + "A/SpringBoard"),
                             device(30, "launchd_sim", devices + "A/launchd_sim"),
                             device(20, "backboardd", devices + "B/backboardd"),
                             device(50, "launchd_sim", devices + "B/launchd_sim"),
                             device(10, "launchd_sim", devices + "C/launchd_sim", mine + 1),
                             device(60, "Simulator", "/Applications/Simulator.app/Contents/MacOS/Simulator"),
                             device(70, "launchd_sim", "/usr/bin/launchd_sim")}) {
        table[r.pid] = r;
    }
    return table;
}

TEST(Simulators, DevicesAreTheUsersCoreSimulatorProcessesWithLaunchDaemonsKilledFirst) {
    ProcessMap table = simulatorTable();
    // Ascending pids, without 10 (another user's) and without 60 and 70 (wrong path).
    EXPECT_EQ(Simulators::devicePids(table, mine), (std::vector<std::int32_t>{20, 30, 40, 50}));
    // Both launchd_sim processes, 30 and 50, move ahead of 20 and 40; within each group the pids
    // still ascend.
    EXPECT_EQ(Simulators::killOrder(table, mine), (std::vector<std::int32_t>{30, 50, 20, 40}));
    EXPECT_EQ(Simulators::devicePids(table, mine + 1), std::vector<std::int32_t>{10});
    EXPECT_TRUE(Simulators::killOrder(table, 7).empty());
}

// A copy of sleep at `folder`/CoreSimulator/Devices/<device>/<name>, readable by all.
std::string devicePrograms(const fs::path& folder, const std::string& name) {
    // The folder names matter: they put the copy on the kind of path by which a process is
    // recognised as a simulator device.
    fs::path dir = folder / "CoreSimulator/Devices/D1";
    fs::create_directories(dir);
    // Opens each level from D1 up to and including `folder`, because a child running as another
    // user must be able to pass through all of them to reach the program. The parent of `folder`
    // is left alone.
    for (fs::path p = dir; p != folder.parent_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
    fs::copy_file("/bin/sleep", dir / name, fs::copy_options::overwrite_existing);
    return (dir / name).string();
}

// Runs `program` 60 as a child (as `user` when given); reaped by a thread of its own.
struct Device {
    pid_t pid;
    std::uint64_t ticks = 0;
    std::thread reaper;
    // Returns once the child is seen running the program, or after the polling limit, so that a
    // later scan of processes finds the device path and not the test's own executable.
    Device(const std::string& program, std::optional<uid_t> user = std::nullopt) {
        pid = startChild([&] {
            // The user changes before the exec, so the program runs under that id from its start;
            // if the change fails the child ends with 1.
            if (user && ::setuid(*user) != 0) return 1;
            // execv needs the list to end with a null pointer, and its parameter type lacks the
            // const, hence the casts.
            char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("60"), nullptr};
            ::execv(program.c_str(), argv);
            // Reached only when execv fails, as a successful call does not return.
            return 1;
        });
        // Waiting from the start lets a killed device vanish at once instead of lingering as a
        // zombie while it is being watched. The pid is copied, so the thread does not read the
        // member.
        reaper = std::thread([p = pid] { waitChild(p); });
        // Until it runs the copied program.
        for (int i = 0; i < 60000 && ProcFs::executable(ProcFs::defaultRoot, pid) != program; ++i) ::usleep(1000);
        // An exec keeps both pid and start time, so these ticks stay valid for the child's whole
        // life; 0 means they could not be read.
        ticks = ProcessSignals::startTicks(pid).value_or(0);
    }
    ~Device() {
        // The signal has to come before the join: the reaper blocks until the child ends, which
        // for a sleep of 60 could take a minute.
        ProcessSignals::send(pid, ticks, SIGKILL);
        reaper.join();
    }
    bool alive() const { return ProcessSignals::alive(pid, ticks); }
};

TEST(Simulators, ForceStopKillsThisUsersDevicesAndNoOneElses) {
    TestFolder folder;
    Device daemon(devicePrograms(folder.path(), "launchd_sim"));
    Device app(devicePrograms(folder.path(), "SpringBoard"));
    // Stays empty unless the test runs as root, which alone may start a child under another id.
    // emplace builds the Device in place, as its std::thread cannot be copied.
    std::optional<Device> foreign;
    if (::getuid() == 0) foreign.emplace(devicePrograms(folder.path(), "backboardd"), 65534);

    Simulators::ForceStop result = Simulators::forceStopDevices(5);
    // The 2 stands for launchd_sim and SpringBoard. The foreign backboardd is not counted, even
    // though root would be permitted to kill it.
    EXPECT_EQ(result, (Simulators::ForceStop{2, 0}));
    EXPECT_FALSE(daemon.alive());
    EXPECT_FALSE(app.alive());
    if (foreign) {
        EXPECT_TRUE(foreign->alive());
    }

    // Only another user's device is left: nothing to kill.
    EXPECT_EQ(Simulators::forceStopDevices(5), (Simulators::ForceStop{0, 0}));
    if (foreign) {
        EXPECT_TRUE(foreign->alive());
    }
}

class ShutDownAll : public ::testing::Test {
protected:
    // The path it gives is handed to shutDownAll as the program to run; the file lives in a folder
    // of this test's own.
    std::string xcrun(const std::string& body) { return fakeProgram(tools.path(), "xcrun", body); }
    TestFolder tools;
};

TEST_F(ShutDownAll, AFinishedSimctlIsDone) {
    // The fake writes each argument followed by a space into a file beside itself, which is why
    // the text read back ends in a space.
    std::string fake = xcrun("printf '%s ' \"$@\" > \"$(dirname \"$0\")/args\"");
    EXPECT_EQ(Simulators::shutDownAll(10, fake), (Simulators::Shutdown{true, "simctl shutdown all: done"}));
    std::ifstream args(tools / "args");
    std::string text((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "simctl shutdown all ");
}

TEST_F(ShutDownAll, AFailingSimctlShowsTheStartOfWhatItSaid) {
    // The complaint goes to stderr wrapped in a newline, indentation and a trailing space; the
    // message must carry it trimmed, and without the exit status.
    std::string fake = xcrun("printf '\\n  Unable to shutdown device in current state: Shutdown \\n' >&2; exit 149");
    EXPECT_EQ(Simulators::shutDownAll(10, fake),
              (Simulators::Shutdown{false, "simctl shutdown all failed: Unable to shutdown device in current state: Shutdown"}));

    // 300 two-byte characters are cut after 200 characters, not bytes.
    std::string longFake = xcrun("i=0; while [ $i -lt 300 ]; do printf '\\303\\251'; i=$((i+1)); done; exit 1");
    // The octal pair is é in UTF-8, so a cut at 200 bytes would leave only 100 of them. This fake
    // writes to stdout, and its words are quoted all the same.
    std::string expected = "simctl shutdown all failed: ";
    for (int i = 0; i < 200; ++i) expected += "\u00e9";
    EXPECT_EQ(Simulators::shutDownAll(10, longFake).message, expected);
}

TEST_F(ShutDownAll, AHungSimctlIsStoppedAtTheLimitShownInWholeSeconds) {
    // exec replaces the shell with sleep, so stopping the one started process leaves no child of
    // it behind.
    std::string fake = xcrun("exec sleep 60");
    // Seconds are cut and not rounded: 1.7 is shown as 1, and 90.7 below as 90.
    EXPECT_EQ(Simulators::shutDownAll(1.7, fake),
              (Simulators::Shutdown{false, "simctl shutdown all did not finish in 1 s; a restart frees a hung simulator"}));
    EXPECT_EQ(Simulators::notFinishedMessage(90.7), "simctl shutdown all did not finish in 90 s; a restart frees a hung simulator");
}

TEST_F(ShutDownAll, XcrunIsLookedUpOnPath) {
    const char* saved = std::getenv("PATH");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed PATH.
    std::string before = saved ? saved : "";
    TestFolder empty;
    ::setenv("PATH", empty.path().c_str(), 1);
    Simulators::Shutdown missing = Simulators::shutDownAll(10);
    xcrun("exit 0");
    ::setenv("PATH", (tools.path().string() + ":" + before).c_str(), 1);
    // The tools folder stands first in PATH, so the fake is found before an installed xcrun.
    Simulators::Shutdown found = Simulators::shutDownAll(10);
    ::setenv("PATH", before.c_str(), 1);

    EXPECT_EQ(missing, (Simulators::Shutdown{false, "xcrun not available: No such file or directory"}));
    EXPECT_EQ(found, (Simulators::Shutdown{true, "simctl shutdown all: done"}));
    // An empty program name gives the same result as a lookup that found nothing, even with the
    // earlier PATH back in place.
    EXPECT_EQ(Simulators::shutDownAll(10, ""), missing);
}

}  // namespace

}  // namespace simulatorsTest
