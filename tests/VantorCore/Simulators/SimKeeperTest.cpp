/*
 * Drives the two halves of SimKeeper: look(), which turns process samples and queue tickets into a
 * saved SimLedger and a cache of device names, and shutDownIdle(), which acts on such a ledger.
 * shutDownIdle takes the ledger to decide on, a function that reads the ledger again after the
 * decision, and the function that shuts a device down, so a test can change the ledger in between
 * and record the calls. The shutdowns run in the background, and tests call afterShutdowns before
 * they read the results. Time is passed in, so nothing here waits for real minutes.
 */
#include "VantorCore/Simulators/SimKeeper.hpp"

#include "LedgerSamples.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <gtest/gtest.h>

#include <mutex>

namespace simKeeperTest {
using namespace ledgertest;

namespace {

class SimKeeperTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, and the paths and the keeper below are
    // made from this folder, so it must stay first.
    TestFolder folder;
    std::filesystem::path devices = folder / "Devices";
    std::filesystem::path data = folder / "data";
    SimKeeper keeper{SimKeeper::Places{devices, data}};

    // Puts the name where the keeper looks for it, in the device.plist of the device's own folder.
    // The name goes into the XML as it is, so it must not contain markup characters.
    void nameDevice(const std::string& udid, const std::string& name) {
        Files::createDirectories(devices / udid);
        Files::writeAtomically(devices / udid / "device.plist",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>name</key><string>" + name + "</string></dict></plist>\n");
    }

    // A ledger with one AI device of agent 5, last named at 0 and seen up to `updated`.
    SimLedger idleLedger(double updated) {
        SimLedger ledger;
        ledger.updated = at(updated);
        ledger.devices[udidA] = SimLedger::Device(udidA, "iPhone 15", true, 5, at(0), at(0), false, 0);
        return ledger;
    }

    std::vector<VantorStore::Action> logged() { return VantorStore::tailActions(data / "actions.jsonl", 1 << 20); }
};

// What the background pass did: the udids it shut down.
struct Shutdowns {
    // The background pass writes udids under this lock. Tests read it without the lock, which is
    // sound only after afterShutdowns has returned.
    std::mutex mutex;
    std::vector<std::string> udids;
    bool answer = true;
    std::function<bool(const std::string&)> shut() {
        // The function holds this, so the object must outlive each pass that was given it. A udid
        // is recorded whatever the answer, so failed attempts count too.
        return [this](const std::string& udid) {
            std::lock_guard<std::mutex> guard(mutex);
            udids.push_back(udid);
            return answer;
        };
    }
};

TEST_F(SimKeeperTest, WithoutASimulatorTheNamesAreLeftAloneButTheLedgerIsUpdated) {
    SimLedger::change(data, [](SimLedger& l) {
        l.devices[udidA] = SimLedger::Device(udidA, "x", false, std::nullopt, at(0), at(0), false, 0);
    });
    nameDevice(udidA, "iPhone 15");
    // The only process is a shell, so the seeded device is no longer running and leaves the
    // ledger. The names stay unread although a readable plist is there.
    std::optional<SimLedger> ledger = keeper.look({command(10, 1, "zsh")}, {}, at(100));
    ASSERT_TRUE(ledger);
    EXPECT_TRUE(ledger->devices.empty());
    EXPECT_EQ(ledger->updated, at(100));
    EXPECT_TRUE(keeper.names().empty());
    EXPECT_EQ(keeper.namesRead(), SimLedger::distantPast());
    EXPECT_EQ(SimLedger::load(data), ledger);
}

TEST_F(SimKeeperTest, TheNameCacheIsReadAgainWhenOldOrMissingADevice) {
    nameDevice(udidA, "iPhone 15");
    std::optional<SimLedger> ledger = keeper.look({launchdSim(100, udidA)}, {}, at(0));
    EXPECT_EQ(keeper.namesRead(), at(0));
    EXPECT_EQ(ledger->devices.at(udidA).name, "iPhone 15");

    // Written after the first read, so the cache learns of the iPad only when the next read
    // happens.
    nameDevice(udidB, "iPad");
    keeper.look({launchdSim(100, udidA)}, {}, at(5));
    EXPECT_EQ(keeper.namesRead(), at(0));  // every running device is known
    keeper.look({launchdSim(100, udidA), launchdSim(101, udidB)}, {}, at(10));
    EXPECT_EQ(keeper.namesRead(), at(10));  // one was not
    EXPECT_EQ(keeper.names().at(udidB), "iPad");
    // The age counts from the last read at 10: at 70 it is exactly 60 s and the cache still holds,
    // at 70.5 it is over.
    keeper.look({launchdSim(100, udidA)}, {}, at(70));
    EXPECT_EQ(keeper.namesRead(), at(10));
    keeper.look({launchdSim(100, udidA)}, {}, at(70.5));
    EXPECT_EQ(keeper.namesRead(), at(70.5));  // too old
}

TEST_F(SimKeeperTest, OnlyRunningLocalTicketsAreJobs) {
    QueueTicket running;
    running.holder = 400;
    running.agent = 5;
    running.state = QueueTicket::State::running;
    // The remote and the waiting ticket are copies that differ from the running one in a single
    // field, so that field alone keeps each from being a job.
    QueueTicket remote = running;
    remote.runner = "studio";
    QueueTicket waiting = running;
    waiting.state = QueueTicket::State::waiting;
    const std::vector<ProcessSample> all = {launchdSim(100, udidA), command(200, 1, "xcrun simctl boot " + udidA, 5)};

    for (const auto& [tickets, inJob] : std::vector<std::pair<std::vector<QueueTicket>, bool>>{
             {{running}, true}, {{remote, waiting}, false}}) {
        // A data folder for each case, so that the ledger of one does not carry over into the
        // next.
        TestFolder other;
        SimKeeper fresh(SimKeeper::Places{devices, other.path()});
        // An update three seconds earlier makes the look at 0 a follow-up on a machine that is
        // already being watched, not a first look that finds the device running.
        SimLedger::change(other.path(), [](SimLedger& l) { l.updated = at(-3); });
        std::optional<SimLedger> ledger = fresh.look(all, tickets, at(0));
        EXPECT_TRUE(ledger->devices.at(udidA).ai);
        // A ticket without runsCommand is the agent's own turn, and the device is the agent's.
        EXPECT_EQ(ledger->devices.at(udidA).inJob, inJob);
    }
}

TEST_F(SimKeeperTest, AnIdleAIDeviceIsShutDownOnceAndLogged) {
    Shutdowns done;
    const SimLedger ledger = idleLedger(900);
    keeper.shutDownIdle(ledger, true, at(900), std::nullopt, [&] { return std::optional<SimLedger>(ledger); },
                        done.shut());
    // Three seconds after the first attempt the device is still in the ledger, but it was already
    // tried, so this pass does nothing and tried() keeps 900.
    keeper.shutDownIdle(ledger, true, at(903), std::nullopt, [&] { return std::optional<SimLedger>(ledger); },
                        done.shut());
    keeper.afterShutdowns([] {});
    EXPECT_EQ(done.udids, std::vector<std::string>{udidA});
    EXPECT_EQ(keeper.tried().at(udidA), at(900));
    const std::vector<VantorStore::Action> actions = logged();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].actor, "vantor");
    EXPECT_EQ(actions[0].kind, "simulator_shutdown");
    EXPECT_EQ(actions[0].pid, 0);
    EXPECT_EQ(actions[0].name, "iPhone 15");
    // Last named at 0 and shut down at 900: 900 s are 15 min.
    EXPECT_EQ(actions[0].detail, "unused for 15 min");

    // Tried again only ten minutes later.
    keeper.shutDownIdle(ledger, true, at(1499), std::nullopt, [&] { return std::optional<SimLedger>(ledger); },
                        done.shut());
    // The attempt at 900 blocks the next for 600 s, so 1499 is one second too early and 1500 is
    // allowed.
    keeper.shutDownIdle(ledger, true, at(1500), std::nullopt, [&] { return std::optional<SimLedger>(ledger); },
                        done.shut());
    keeper.afterShutdowns([] {});
    EXPECT_EQ(done.udids.size(), 2u);
}

TEST_F(SimKeeperTest, NothingIsShutDownWhenDisabledNotYetIdleOrTheOwnersOrWhileTheServiceIsDown) {
    Shutdowns done;
    SimLedger owners = idleLedger(900);
    owners.devices[udidA].ai = false;
    SimLedger recent = idleLedger(900);
    // Idle for 899 s at 900, one second short of the 15 minutes.
    recent.devices[udidA].lastNamed = at(1);
    SimHealth down;
    down.state = SimHealth::State::notResponding;
    // 599 s old at 900 and so still believed. The last part of the test sets 300, which makes it
    // 600 s old, and the shutdown goes ahead.
    down.checked = at(301);
    struct Case {
        SimLedger ledger;
        bool enabled;
        std::optional<SimHealth> health;
    };
    const Case cases[] = {
        {idleLedger(900), false, std::nullopt},
        {recent, true, std::nullopt},
        {owners, true, std::nullopt},
        {idleLedger(900), true, down},
    };
    for (const Case& c : cases) {
        SimKeeper fresh(SimKeeper::Places{devices, data});
        fresh.shutDownIdle(c.ledger, c.enabled, at(900), c.health, [&] { return std::optional<SimLedger>(c.ledger); },
                           done.shut());
        fresh.afterShutdowns([] {});
        // These devices are ruled out at the decision itself and so leave no attempt behind,
        // unlike those held back after it in the next test.
        EXPECT_TRUE(fresh.tried().empty());
    }
    EXPECT_TRUE(done.udids.empty());
    // The belief in a service that does not answer lapses after ten minutes.
    down.checked = at(300);
    keeper.shutDownIdle(idleLedger(900), true, at(900), down, [&] { return std::optional<SimLedger>(idleLedger(900)); },
                        done.shut());
    keeper.afterShutdowns([] {});
    EXPECT_EQ(done.udids.size(), 1u);
}

TEST_F(SimKeeperTest, ADeviceAddressedAfterTheDecisionIsLeftRunningAndHeldBack) {
    const SimLedger decided = idleLedger(900);
    struct Case {
        std::string what;
        std::function<void(SimLedger&)> change;
        bool shut;
    };
    // Claims at 901 are newer than the decision at 900 and hold the device back, while the one
    // from 0 does not. Udids match without regard to case. A boot claim that names no device could
    // mean any of them, so it protects this one even though it comes from agent 6.
    const Case cases[] = {
        {"claim by lower-case udid", [](SimLedger& l) { l.addClaim({"0a1b2c3d-4e5f-6789-abcd-ef0123456789"}, 5, false, at(901)); }, false},
        {"claim by name", [](SimLedger& l) { l.addClaim({"iPhone 15"}, 5, false, at(901)); }, false},
        {"anonymous boot claim", [](SimLedger& l) { l.addClaim({}, 6, true, at(901)); }, false},
        {"named by a command", [](SimLedger& l) { l.devices[udidA].lastNamed = at(901); }, false},
        {"taken by a job", [](SimLedger& l) { l.devices[udidA].inJob = true; }, false},
        {"gone", [](SimLedger& l) { l.devices.clear(); }, false},
        {"claim on another device", [](SimLedger& l) { l.addClaim({udidB}, 5, false, at(901)); }, true},
        {"older claim", [](SimLedger& l) { l.addClaim({udidA}, 5, false, at(0)); }, true},
    };
    for (const Case& c : cases) {
        Shutdowns done;
        SimKeeper fresh(SimKeeper::Places{devices, data});
        // decided is what the decision saw, later is what the second read finds; they differ by
        // the one change of the case.
        SimLedger later = decided;
        c.change(later);
        fresh.shutDownIdle(decided, true, at(900), std::nullopt, [&] { return std::optional<SimLedger>(later); },
                           done.shut());
        fresh.afterShutdowns([] {});
        EXPECT_EQ(done.udids.size(), c.shut ? 1u : 0u) << c.what;
        // The attempt is recorded even when the device is spared, so it is not considered again
        // until the ten minutes are over.
        EXPECT_EQ(fresh.tried().count(udidA), 1u) << c.what;
    }
}

TEST_F(SimKeeperTest, AFailedOrUnreadableShutdownIsNotLogged) {
    Shutdowns done;
    done.answer = false;
    keeper.shutDownIdle(idleLedger(900), true, at(900), std::nullopt,
                        [&] { return std::optional<SimLedger>(idleLedger(900)); }, done.shut());
    SimKeeper unread(SimKeeper::Places{devices, data});
    unread.shutDownIdle(idleLedger(900), true, at(900), std::nullopt, [] { return std::optional<SimLedger>(); },
                        done.shut());
    keeper.afterShutdowns([] {});
    unread.afterShutdowns([] {});
    // Both keepers share this record, so the one call is that of the first, whose shutdown failed.
    // Without a ledger to read again, the second never got as far as calling.
    EXPECT_EQ(done.udids.size(), 1u);
    EXPECT_TRUE(logged().empty());
    EXPECT_EQ(unread.tried().count(udidA), 1u);
}

TEST_F(SimKeeperTest, TicksShutDownTheAgentsIdleDeviceButNeverTheOwners) {
    nameDevice(udidA, "iPhone 15");
    nameDevice(udidB, "iPad");
    // The owner's iPad runs before anything is watched; an agent boots the iPhone later.
    keeper.look({launchdSim(101, udidB)}, {}, at(-30));
    const std::vector<ProcessSample> both = {launchdSim(100, udidA), launchdSim(101, udidB)};
    // The boot command is seen before the device itself, which appears in the next look at 0. The
    // iPad has been running since the first look.
    keeper.look({launchdSim(101, udidB), command(200, 1, "xcrun simctl boot " + udidA, 5)}, {}, at(-3));
    keeper.look({launchdSim(100, udidA), launchdSim(101, udidB), command(200, 1, "xcrun simctl boot " + udidA, 5)},
                {}, at(0));
    Shutdowns done;
    std::optional<SimLedger> ledger;
    // The boot command is gone from these samples, so the iPhone was last named at 0 and the tick
    // at 900 is the first to find it idle for long enough. The samples keep showing it after that,
    // yet the tick at 930 does not shut it down again.
    for (double t = 30; t <= 930; t += 30) {
        ledger = keeper.look(both, {}, at(t));
        keeper.shutDownIdle(*ledger, true, at(t), std::nullopt, [this] { return SimLedger::load(data); },
                            done.shut());
        // Waiting in each tick makes the check below speak of this tick, not of a pass that is
        // still running.
        keeper.afterShutdowns([] {});
        EXPECT_EQ(done.udids.empty(), t < 900) << t;
    }
    EXPECT_EQ(done.udids, std::vector<std::string>{udidA});
    EXPECT_TRUE(ledger->devices.at(udidA).ai);
    EXPECT_FALSE(ledger->devices.at(udidB).ai);
    EXPECT_TRUE(ledger->owners->count(udidB));
}

}  // namespace

}  // namespace simKeeperTest
