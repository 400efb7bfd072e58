/*
 * Feeds SimLedger::update made-up process samples, device names, jobs and times, and checks whom
 * each booted simulator is attributed to. A device starts undecided and goes to an agent through a
 * command or claim that names it in time, or else to the owner. The time of the previous update
 * matters as much as the samples, so tests start from a ledger with a chosen age and then call
 * update with rising times. Claims are added before the update that is to weigh them. The last
 * tests cover what follows from the records: jobs, idle devices, memory and taken slots.
 */
#include "VantorCore/Simulators/SimLedger.hpp"

#include "LedgerSamples.hpp"

#include <gtest/gtest.h>

namespace simLedgerUpdateTest {
using namespace ledgertest;

namespace {

using Samples = std::vector<ProcessSample>;
using Names = std::map<std::string, std::string>;

// A ledger that was updated `ago` seconds before at(0), with nothing booted.
SimLedger watchedSince(double ago) {
    SimLedger ledger;
    // The age decides how a new device is judged: 3 seconds passes as watched without a gap, 61
    // seconds does not.
    ledger.updated = at(-ago);
    return ledger;
}

TEST(SimLedgerUpdate, OnlyWellFormedDeviceFoldersCountAsBooted) {
    const std::string base = "/Library/Developer/CoreSimulator/Devices/";
    // An empty udid means that the path must not yield a device at all.
    struct Case {
        std::string arguments;
        std::optional<std::string> udid;
    };
    const Case cases[] = {
        {base + udidA + "/data", udidA},
        {base + "0a1b2c3d-4e5f-6789-abcd-ef0123456789/data", udidA},  // upper-cased
        {base + "0A1B2C3D-4E5F-6789-ABCD-EF012345678", std::nullopt},   // 35 characters
        {base + "0A1B2C3D-4E5F-6789-ABCD-EF01-3456789/x", std::nullopt},  // five dashes
        {base + "0A1B2C3D04E5F-6789-ABCD-EF0123456789/x", std::nullopt},  // three dashes
        {"/Library/Developer/CoreSimulator/" + udidA, std::nullopt},      // no /Devices/
    };
    for (const Case& c : cases) {
        ProcessSample sim = launchdSim(100, udidA);
        // Only the arguments are replaced, so the folder path alone decides whether the sample
        // counts.
        sim.arguments = c.arguments;
        SimLedger ledger = watchedSince(3);
        ledger.update({sim}, {}, {}, at(0));
        if (c.udid) {
            ASSERT_EQ(ledger.devices.size(), 1u) << c.arguments;
            EXPECT_EQ(ledger.devices.begin()->first, *c.udid);
            // No names were passed to update, so the record falls back to this general name. Its
            // root is the pid of the sample that showed the device.
            EXPECT_EQ(ledger.devices.begin()->second.name, "Simulator");
            EXPECT_EQ(ledger.devices.begin()->second.root, 100);
        } else {
            EXPECT_TRUE(ledger.devices.empty()) << c.arguments;
        }
    }
}

TEST(SimLedgerUpdate, ADeviceAnAgentsCommandNamesIsTheAgentsWhenTheLedgerWasWatched) {
    // The command has pid 200, parent 50 and agent 77. It names the device in lower case and must
    // still match the upper-case key.
    const Samples all = {launchdSim(100, udidA),
                         command(200, 50, "xcrun simctl install 0a1b2c3d-4e5f-6789-abcd-ef0123456789 App.app", 77)};
    SimLedger watched = watchedSince(3);
    watched.update(all, {}, {}, at(0));
    const SimLedger::Device& device = watched.devices.at(udidA);
    EXPECT_TRUE(device.ai);
    EXPECT_EQ(device.agent, 77);
    // A device that goes to an agent leaves no owner's entry, and the map itself stays absent.
    EXPECT_FALSE(watched.owners);

    // Nobody watched for over a minute: the boot may have been the owner's.
    SimLedger unwatched = watchedSince(61);
    unwatched.update(all, {}, {}, at(0));
    EXPECT_FALSE(unwatched.devices.at(udidA).ai);
    EXPECT_EQ(unwatched.owners->at(udidA), at(0));
    // The ledger is only 3 seconds old by now, but the owner's entry made at 0 stands against the
    // same command.
    unwatched.update(all, {}, {}, at(3));
    EXPECT_FALSE(unwatched.devices.at(udidA).ai);
}

TEST(SimLedgerUpdate, AnUnclaimedDeviceBecomesTheOwnersAfterTwentySecondsUntilTenMinutesAfterItStops) {
    SimLedger ledger = watchedSince(3);
    ledger.update({launchdSim(100, udidA)}, {}, {}, at(0));
    // At exactly 20 seconds the device is still undecided, belonging neither to an agent nor to
    // the owner; at 21 it is the owner's.
    ledger.update({launchdSim(100, udidA)}, {}, {}, at(20));
    EXPECT_FALSE(ledger.owners);
    ledger.update({launchdSim(100, udidA)}, {}, {}, at(21));
    EXPECT_EQ(ledger.owners->at(udidA), at(21));
    // Evidence that comes too late changes nothing.
    ledger.update({launchdSim(100, udidA), command(200, 1, "xcrun simctl boot " + udidA, 5)}, {}, {}, at(24));
    EXPECT_FALSE(ledger.devices.at(udidA).ai);
    // While the device keeps running, each update moves the owner's date forward, here from 21 to
    // 24.
    EXPECT_EQ(ledger.owners->at(udidA), at(24));

    ledger.update({}, {}, {}, at(30));
    EXPECT_TRUE(ledger.devices.empty());
    // The stopped device loses its record, but the owner's entry outlives it with the time of the
    // last sighting, 24 and not 30.
    EXPECT_EQ(ledger.owners->at(udidA), at(24));
    // Booted again within ten minutes: still the owner's, whatever names it.
    ledger.update({launchdSim(101, udidA), command(200, 1, "xcrun simctl boot " + udidA, 5)}, {}, {}, at(40));
    EXPECT_FALSE(ledger.devices.at(udidA).ai);
    ledger.update({}, {}, {}, at(24 + 600));
    EXPECT_TRUE(ledger.owners);
    ledger.update({}, {}, {}, at(24 + 601));
    EXPECT_FALSE(ledger.owners);
}

TEST(SimLedgerUpdate, AnAnonymousBootClaimTakesOnlyASingleNewDevice) {
    SimLedger two = watchedSince(3);
    // A boot claim without a key cannot say which device it means, so with two new devices at once
    // it must go to neither.
    two.addClaim({}, 9, true, at(-2));
    two.update({launchdSim(100, udidA), launchdSim(101, udidB)}, {}, {}, at(0));
    EXPECT_FALSE(two.devices.at(udidA).ai);
    EXPECT_FALSE(two.devices.at(udidB).ai);

    SimLedger one = watchedSince(3);
    one.addClaim({}, 9, true, at(-2));
    one.update({launchdSim(100, udidA)}, {}, {}, at(0));
    EXPECT_TRUE(one.devices.at(udidA).ai);
    // With a single new device there is no doubt, and the claim's agent 9 is recorded as its
    // holder.
    EXPECT_EQ(one.devices.at(udidA).agent, 9);
}

TEST(SimLedgerUpdate, BootClaimsCountWithinTheirWindowAndUsesNever) {
    struct Case {
        double claimAt;  // relative to the first sighting at 0
        bool boots;
        bool ai;
    };
    // The window runs from 90 seconds before the first sighting to 5 seconds after it, both ends
    // included. So -90 and 5 count, while -91 and 5.5 do not. The use at -1 lies inside the window
    // and still proves no boot.
    const Case cases[] = {
        {-90, true, true}, {-91, true, false}, {5, true, true}, {5.5, true, false}, {-1, false, false},
    };
    for (const Case& c : cases) {
        SimLedger ledger = watchedSince(3);
        const Names names = {{udidA, "iPhone 15"}};
        // For a claim made after the boot, the device must first be seen at 0, or the second
        // update would take the claim's own time as the first sighting. For 5.5 the updates run at
        // 0 and 5.5; for -90 there is just one, at 0.
        if (c.claimAt > 0) ledger.update({launchdSim(100, udidA)}, names, {}, at(0));
        ledger.addClaim({"iPhone 15"}, 4, c.boots, at(c.claimAt));
        ledger.update({launchdSim(100, udidA)}, names, {}, at(std::max(c.claimAt, 0.0)));
        EXPECT_EQ(ledger.devices.at(udidA).ai, c.ai) << c.claimAt << " boots " << c.boots;
        if (c.ai) {
            EXPECT_EQ(ledger.devices.at(udidA).agent, 4);
        }
    }
}

TEST(SimLedgerUpdate, ANameClaimNeedsAUniqueName) {
    SimLedger ledger = watchedSince(3);
    ledger.addClaim({"iPhone 15"}, 4, true, at(-1));
    // Both devices carry the claimed name, so the claim fits either and is given to neither.
    ledger.update({launchdSim(100, udidA), launchdSim(101, udidB)}, {{udidA, "iPhone 15"}, {udidB, "iPhone 15"}},
                  {}, at(0));
    EXPECT_FALSE(ledger.devices.at(udidA).ai);
    EXPECT_FALSE(ledger.devices.at(udidB).ai);
}

TEST(SimLedgerUpdate, ARebootStartsAFreshRecord) {
    SimLedger ledger = watchedSince(3);
    const Samples first = {launchdSim(100, udidA), command(200, 1, "xcrun simctl boot " + udidA, 5)};
    ledger.update(first, {}, {}, at(0));
    // Without this check the later false would prove nothing, as the device might never have been
    // an agent's.
    ASSERT_TRUE(ledger.devices.at(udidA).ai);
    // The same udid under a new root pid, 300 instead of 100, means another boot, even though no
    // update saw the device stopped. The earlier attribution and first sighting must not carry
    // over.
    ledger.update({launchdSim(300, udidA)}, {}, {}, at(10));
    const SimLedger::Device& again = ledger.devices.at(udidA);
    EXPECT_FALSE(again.ai);
    EXPECT_EQ(again.firstSeen, at(10));
    EXPECT_EQ(again.root, 300);
}

TEST(SimLedgerUpdate, ATurnOnlyJobOfTheHoldingAgentKeepsTheDeviceInAJob) {
    SimLedger ledger = watchedSince(3);
    ledger.update({launchdSim(100, udidA), command(200, 1, "xcrun simctl boot " + udidA, 5)}, {}, {}, at(0));
    // The job's holder is pid 400, its agent is 5, and it lasts for a turn only.
    const std::vector<SimLedger::Job> turn = {SimLedger::Job(400, 5, true)};
    // No sample has pid 400 and no command names the device, so the shared agent 5 is the only
    // link between job and device. That link also moves lastNamed to 2000.
    ledger.update({launchdSim(100, udidA)}, {}, turn, at(2000));
    EXPECT_TRUE(ledger.devices.at(udidA).inJob);
    EXPECT_EQ(ledger.devices.at(udidA).lastNamed, at(2000));
    EXPECT_TRUE(ledger.outside().empty());
    EXPECT_EQ(ledger.takenSlots(std::nullopt, at(2000)), 0);
    // Although 2000 seconds have passed since it was last named, a device in a job is never
    // offered as idle.
    EXPECT_TRUE(ledger.idle(at(4000)).empty());
}

TEST(SimLedgerUpdate, ACommandUnderAJobsHolderPutsTheDeviceInTheJob) {
    SimLedger ledger = watchedSince(3);
    // Process 401 is a child of the job's holder 400, and that parentage ties its command to the
    // job.
    const Samples all = {launchdSim(100, udidA), command(400, 1, "tavvan run"),
                         command(401, 400, "xcodebuild test -destination id=" + udidA)};
    ledger.update(all, {}, {SimLedger::Job(400, std::nullopt, false)}, at(0));
    const SimLedger::Device& device = ledger.devices.at(udidA);
    EXPECT_TRUE(device.ai);  // named by a job's command
    // The job has no agent, so the device counts as an agent's without saying whose.
    EXPECT_FALSE(device.agent);
    EXPECT_TRUE(device.inJob);
}

TEST(SimLedgerUpdate, LastNamedMovesOnlyWithCommandsOrNewerClaims) {
    SimLedger ledger = watchedSince(3);
    ledger.update({launchdSim(100, udidA), command(200, 1, "xcrun simctl boot " + udidA, 5)}, {}, {}, at(0));
    ledger.update({launchdSim(100, udidA)}, {}, {}, at(100));
    // Being seen running is not being named: the update at 100 leaves the date at 0.
    EXPECT_EQ(ledger.devices.at(udidA).lastNamed, at(0));
    ledger.addClaim({udidA}, 5, false, at(150));
    ledger.update({launchdSim(100, udidA)}, {}, {}, at(200));
    // A claim brings its own time, 150, and not that of the update that read it. A mere use is
    // enough here, unlike for a boot.
    EXPECT_EQ(ledger.devices.at(udidA).lastNamed, at(150));
    ledger.update({launchdSim(100, udidA), command(201, 1, "xcrun simctl spawn " + udidA + " log", 6)}, {}, {},
                  at(300));
    EXPECT_EQ(ledger.devices.at(udidA).lastNamed, at(300));
    // The latest command to name the device also hands it from agent 5 to agent 6.
    EXPECT_EQ(ledger.devices.at(udidA).agent, 6);
}

TEST(SimLedgerUpdate, BytesSumTheDevicesProcessTree) {
    SimLedger ledger = watchedSince(3);
    const Samples all = {launchdSim(100, udidA, 1000), command(101, 100, "SpringBoard"),
                         command(102, 101, "backboardd"), command(103, 1, "other")};
    Samples sized = all;
    sized[1].memoryBytes = 20;
    sized[2].memoryBytes = 3;
    sized[3].memoryBytes = 500;
    ledger.update(sized, {}, {}, at(0));
    // The root's 1000, its child's 20 and its grandchild's 3 make 1023. Process 103 hangs under
    // pid 1, so its 500 are left out.
    EXPECT_EQ(ledger.devices.at(udidA).bytes, 1023u);
}

TEST(SimLedgerUpdate, TakenSlotsCountOtherAgentsOutsideDevicesWhileFresh) {
    SimLedger ledger;
    ledger.updated = at(0);
    // A is held by agent 5, B by an unknown agent, C by agent 6 within a job, and D is the
    // owner's. Only A and B can take slots.
    ledger.devices[udidA] = SimLedger::Device(udidA, "A", true, 5, at(0), at(0), false, 0);
    ledger.devices[udidB] = SimLedger::Device(udidB, "B", true, std::nullopt, at(0), at(0), false, 0);
    ledger.devices["C"] = SimLedger::Device("C", "C", true, 6, at(0), at(0), true, 0);
    ledger.devices["D"] = SimLedger::Device("D", "D", false, std::nullopt, at(0), at(0), false, 0);
    EXPECT_EQ(ledger.takenSlots(std::nullopt, at(30)), 2);
    // The asking agent's own device A is not counted against it, which leaves B.
    EXPECT_EQ(ledger.takenSlots(5, at(30)), 1);
    EXPECT_EQ(ledger.takenSlots(7, at(30)), 2);
    // A ledger counts up to 30 seconds after its update; at 31 it is too old and no slot is taken.
    EXPECT_EQ(ledger.takenSlots(std::nullopt, at(31)), 0);
}

}  // namespace

}  // namespace simLedgerUpdateTest
