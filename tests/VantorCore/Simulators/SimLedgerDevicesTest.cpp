/*
 * Covers the SimLedger functions that deal with running devices: bootedIn and bootedNow collect
 * the udids of launchd_sim processes, bootedByJob picks those that a job may count as its own, and
 * shutDown runs simctl shutdown through xcrun. The shutdown tests use a script that records its
 * arguments, reached by its path or through PATH.
 */
#include "VantorCore/Simulators/SimLedger.hpp"

#include "LedgerSamples.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace simLedgerDevicesTest {
using namespace ledgertest;

namespace {

TEST(SimLedgerDevices, BootedInReadsTheLaunchdSimLinesOfPs) {
    const std::string dir = "/Users/me/Library/Developer/CoreSimulator/Devices/";
    // Each line is a process name followed by its command line. The name may carry a path, and a
    // lower-case udid comes back in upper case, equal to udidA. The line with a shortened udid,
    // the shell that merely mentions a device and the line with a byte that is not UTF-8 add
    // nothing.
    const std::string text = "launchd_sim      launchd_sim " + dir + "0a1b2c3d-4e5f-6789-abcd-ef0123456789/data\n"
                             "\n"
                             "/sbin/launchd_sim /sbin/launchd_sim " + dir + udidB + "/data\n"
                             "launchd_sim      launchd_sim " + dir + "0A1B2C3D-4E5F-6789-ABCD-EF01/data\n"
                             "zsh              zsh -c ls " + dir + "22222222-2222-3333-4444-555555555555\n"
                             "launchd_sim\xff     launchd_sim /nothing\n";
    EXPECT_EQ(SimLedger::bootedIn(text), (std::set<std::string>{udidA, udidB}));
    EXPECT_TRUE(SimLedger::bootedIn("").empty());
}

TEST(SimLedgerDevices, BootedNowReadsThisMachine) {
    std::optional<std::set<std::string>> booted = SimLedger::bootedNow();
    ASSERT_TRUE(booted);  // /proc is readable here
    // No simulator runs on this machine; tests running beside this one may fake one.
    for (const std::string& udid : *booted) EXPECT_EQ(udid.size(), 36U) << udid;
}

TEST(SimLedgerDevices, BootedByJobKeepsTheJobsOwnAIDevices) {
    SimLedger ledger;
    // The age of the ledger is judged from this time: at 10 it is used, at 31 it is refused as
    // stale.
    ledger.updated = at(0);
    ledger.devices[udidA] = SimLedger::Device(udidA, "A", true, 5, at(0), at(0), false, 0);
    ledger.devices[udidB] = SimLedger::Device(udidB, "B", true, 6, at(0), at(0), false, 0);
    ledger.devices["C"] = SimLedger::Device("C", "C", false, std::nullopt, at(0), at(0), false, 0);
    // C is in the ledger but not an AI device, and D is not in the ledger at all, so neither is
    // returned even when the job names it.
    const std::set<std::string> after = {udidA, udidB, "C", "D"};
    using List = std::vector<std::string>;
    // Named devices: the agent does not matter.
    EXPECT_EQ(SimLedger::bootedByJob({}, after, {udidB, "C", "D"}, ledger, {}, 5, at(10)), List{udidB});
    // Unnamed: the agent's own devices, none without an agent.
    EXPECT_EQ(SimLedger::bootedByJob({}, after, {}, ledger, {}, 5, at(10)), List{udidA});
    EXPECT_EQ(SimLedger::bootedByJob({}, after, {}, ledger, {}, std::nullopt, at(10)), List{});
    // Booted before, used by others, or a stale or missing ledger: nothing.
    EXPECT_EQ(SimLedger::bootedByJob({udidA}, after, {}, ledger, {}, 5, at(10)), List{});
    EXPECT_EQ(SimLedger::bootedByJob({}, after, {}, ledger, {udidA}, 5, at(10)), List{});
    EXPECT_EQ(SimLedger::bootedByJob({}, after, {}, ledger, {}, 5, at(31)), List{});
    EXPECT_EQ(SimLedger::bootedByJob({}, after, {udidA}, std::nullopt, {}, 5, at(10)), List{});
}

// A fake xcrun that records its arguments and then behaves as `body` says.
std::string fakeXcrun(const TestFolder& folder, const std::string& body) {
    const std::filesystem::path program = folder / "xcrun";
    // The arguments are written before the body runs, so a call is recorded even if the body
    // hangs. Calls are appended, while a new script replaces the old one in the same folder.
    Files::writeAtomically(program, "#!/bin/sh\necho \"$@\" >> '" + (folder / "calls").string() + "'\n" + body + "\n");
    ::chmod(program.c_str(), 0755);
    return program.string();
}

TEST(SimLedgerDevices, ShutDownIsTrueOnlyForAShutdownThatEndedWell) {
    TestFolder folder;
    EXPECT_TRUE(SimLedger::shutDown(udidA, fakeXcrun(folder, "exit 0"), 5));
    // Read before the next calls add their own lines to the file.
    EXPECT_EQ(Files::read(folder / "calls"), "simctl shutdown " + udidA + "\n");
    EXPECT_FALSE(SimLedger::shutDown(udidA, fakeXcrun(folder, "exit 3"), 5));
    // Cut after 0.3 s, long before the script would end by itself; a shutdown without a result
    // counts as failed.
    EXPECT_FALSE(SimLedger::shutDown(udidA, fakeXcrun(folder, "sleep 30"), 0.3));
    EXPECT_FALSE(SimLedger::shutDown(udidA, (folder / "missing").string(), 5));
    EXPECT_FALSE(SimLedger::shutDown(udidA, "", 5));
}

// PATH for the life of the object.
class PathSetTo {
public:
    // The old value is copied before setenv replaces it. A string must not be built from a null
    // pointer, hence the check for an unset PATH.
    explicit PathSetTo(const std::string& value) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::setenv("PATH", value.c_str(), 1);
    }
    ~PathSetTo() { ::setenv("PATH", saved_.c_str(), 1); }

private:
    std::string saved_;
};

TEST(SimLedgerDevices, ShutDownFindsXcrunOnPathAndFailsWithoutIt) {
    TestFolder folder;
    fakeXcrun(folder, "exit 0");
    {
        // PATH holds nothing but this folder. The script still runs, because it names /bin/sh in
        // full and uses only commands built into the shell.
        PathSetTo path(folder.path().string());
        EXPECT_TRUE(SimLedger::shutDown(udidA));
    }
    TestFolder empty;
    // The block above has ended and put the old PATH back, so this object saves the real one, not
    // the folder with the fake.
    PathSetTo path(empty.path().string());
    EXPECT_FALSE(SimLedger::shutDown(udidA));
}

}  // namespace

}  // namespace simLedgerDevicesTest
