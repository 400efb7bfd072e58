/*
 * Runs SimHealth::check against a scripted xcrun and, in most tests, a clock moved by hand, then
 * compares the returned record, the saved one and the calls the script logged. Each check starts
 * from the record the previous one left in the store, so the sequence of checks and passed seconds
 * in a test matters. Two lost answers in a row mean down, while an error means unavailable.
 * HungProbe adds a live child as a probe that could not be reaped, and the last tests cover the
 * lock shared by checks that run at once.
 */
#include "VantorCore/Simulators/SimHealth.hpp"

#include "ChildProcess.hpp"
#include "FakeXcrun.hpp"
#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace simHealthCheckTest {
namespace {

using State = SimHealth::State;
using Names = std::map<std::string, std::string>;

const std::string udidA = "AAAAAAAA-1111-2222-3333-444444444444";
const std::string udidB = "BBBBBBBB-1111-2222-3333-444444444444";
const std::string udidC = "CCCCCCCC-1111-2222-3333-444444444444";
// The line the script logs for the service probe: the arguments joined by spaces, without xcrun
// itself.
const std::string listCall = "simctl list -j devices booted";

// simctl with A and B booted; a device probe hangs while "$DIR/hang-<udid>" exists.
const std::string bootedAB = R"(case "$2" in
list) printf '{"devices":{"iOS-17":[{"udid":"AAAAAAAA-1111-2222-3333-444444444444"},{"udid":"BBBBBBBB-1111-2222-3333-444444444444"}]}}' ;;
getenv) if [ -e "$DIR/hang-$3" ]; then exec sleep 30; fi; echo /home ;;
esac)";

// A clock that stands still until pass() moves it, so ages of records are exact. The function from
// clock() refers to this object, sees later moves, and must not outlive it.
struct Moment {
    Date t = Clock::fromSecondsSince1970(1.8e9);
    std::function<Date()> clock() {
        return [this] { return t; };
    }
    // The cast fits fractional seconds to the tick of Date; anything finer than a tick is cut off.
    void pass(double seconds) { t += std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)); }
};

class SimHealthCheck : public ::testing::Test {
protected:
    TestFolder folder;
    // Not created here, so the first check or save has to make the folder.
    std::filesystem::path store = folder / "store";
    Moment moment;

    // Nothing but the store carries over from one call to the next, just as between separate
    // processes. The devices map an identifier to the name to record.
    SimHealth check(const FakeXcrun& xcrun, const Names& devices = {}, bool force = false) {
        return SimHealth::check(devices, force, moment.clock(), xcrun.probing(store));
    }
};

TEST_F(SimHealthCheck, AFreshMachineProbesAndWritesAnOkRecord) {
    FakeXcrun xcrun(folder, R"(printf '{"devices":{}}')");
    SimHealth h = check(xcrun);
    EXPECT_EQ(h.state, State::ok);
    EXPECT_EQ(h.misses, 0);
    EXPECT_EQ(h.since, std::nullopt);
    EXPECT_EQ(h.detail, std::nullopt);
    EXPECT_EQ(h.checked, moment.t);
    EXPECT_EQ(xcrun.calls(), std::vector<std::string>{listCall});
    EXPECT_EQ(SimHealth::load(store), h);
}

TEST_F(SimHealthCheck, TwoLostAnswersInARowMarkTheServiceDownAndOneAnswerClearsIt) {
    // Once the answer file exists the script replies at once; before that it sleeps far beyond the
    // 2 s time-out. With exec the sleep takes the place of the shell, so there is one process to
    // end, not two.
    FakeXcrun xcrun(folder, R"([ -e "$DIR/answer" ] && exec printf '{}'; exec sleep 30)");
    SimHealth first = check(xcrun);
    EXPECT_EQ(first.state, State::ok);
    // A single lost answer is counted but does not change the state yet.
    EXPECT_EQ(first.misses, 1);
    EXPECT_EQ(first.detail, "simctl list gave no answer in 15 s");

    // Thirty seconds make the record too old to be reused, so the next check really probes.
    moment.pass(30);
    SimHealth second = check(xcrun);
    EXPECT_EQ(second.state, State::notResponding);
    // The time of the second miss, when the state changed, not that of the first.
    EXPECT_EQ(second.since, moment.t);
    EXPECT_EQ(second.misses, 2);
    EXPECT_TRUE(SimHealth::load(store)->believedDown(moment.t));

    std::ofstream(folder / "answer");
    moment.pass(30);
    SimHealth third = check(xcrun);
    EXPECT_EQ(third.state, State::ok);
    EXPECT_EQ(third.misses, 0);
    EXPECT_EQ(third.since, std::nullopt);
    EXPECT_EQ(xcrun.calls().size(), 3u);
}

TEST_F(SimHealthCheck, AnErrorFromSimctlOrNoXcrunMarksItUnavailableWhichIsNotDown) {
    FakeXcrun xcrun(folder, "echo 'CoreSimulatorService connection invalid' >&2; exit 1");
    SimHealth h = check(xcrun);
    EXPECT_EQ(h.state, State::unavailable);
    EXPECT_EQ(h.detail, "CoreSimulatorService connection invalid");
    // An error is still an answer, so it does not count towards the two misses that mean down.
    EXPECT_EQ(h.misses, 0);
    EXPECT_EQ(h.since, moment.t);
    EXPECT_FALSE(h.believedDown(moment.t));

    SimHealth::Probing none = xcrun.probing(store);
    // Swaps in a prober that has no xcrun to start, while the store and its record stay the same.
    none.probe = [](const std::vector<std::string>& arguments, double seconds) {
        return SimHealth::probe(arguments, seconds, "");
    };
    moment.pass(30);
    SimHealth missing = SimHealth::check({}, false, moment.clock(), none);
    EXPECT_EQ(missing.state, State::unavailable);
    EXPECT_EQ(missing.detail, "cannot start xcrun");
    EXPECT_FALSE(missing.isDown());
}

TEST_F(SimHealthCheck, AFreshRecordIsReusedUnlessForcedOrADeviceIsNotCoveredYet) {
    FakeXcrun xcrun(folder, bootedAB);
    SimHealth first = check(xcrun, {{udidA, "iPhone"}});
    // One call lists the booted devices and one probes device A.
    ASSERT_EQ(xcrun.calls().size(), 2u);

    // The lock file is out of the way: a reused record must not even try to take it.
    std::filesystem::remove(store / "sim-probe.lock");
    moment.pass(10);
    EXPECT_EQ(check(xcrun, {{udidA, "iPhone"}}), first);
    // Asking for fewer devices than the record covers is no reason to probe again.
    EXPECT_EQ(check(xcrun), first);
    EXPECT_EQ(xcrun.calls().size(), 2u);
    EXPECT_FALSE(Files::exists(store / "sim-probe.lock"));

    // B is not in the record, which forces a new list and a probe of B, two more calls. A is still
    // booted and keeps its fresh entry without being probed again.
    EXPECT_EQ(check(xcrun, {{udidB, "iPad"}}).devices.size(), 2u);
    EXPECT_EQ(xcrun.calls().size(), 4u);

    moment.pass(1);
    check(xcrun, {}, true);
    // With no devices asked for, the forced check adds just the list call.
    EXPECT_EQ(xcrun.calls().size(), 5u);

    moment.pass(20);
    check(xcrun);
    // A record 20 s old is no longer reused, whereas one of 10 s was.
    EXPECT_EQ(xcrun.calls().size(), 6u);
}

TEST_F(SimHealthCheck, OnlyBootedRequestedDevicesAreProbedAndOthersForgotten) {
    FakeXcrun xcrun(folder, bootedAB);
    SimHealth before;
    // Builds a record in which C has answered, as an earlier check would have left it; after()
    // returns a new record and leaves the old one as it was.
    before = before.after(udidC, "old", SimHealth::Outcome::answered(), moment.t);
    before.save(store);
    moment.pass(30);

    SimHealth h = check(xcrun, {{udidA, "iPhone"}, {udidC, "gone"}});
    // B is booted but was not asked for, and C was asked for but is not booted, which leaves A to
    // be probed. C also loses its entry in the record.
    EXPECT_EQ(xcrun.calls(), (std::vector<std::string>{listCall, "simctl getenv " + udidA + " HOME"}));
    ASSERT_EQ(h.devices.size(), 1u);
    EXPECT_EQ(h.devices.at(udidA).name, "iPhone");
    EXPECT_EQ(h.devices.at(udidA).checked, moment.t);
    EXPECT_FALSE(h.devices.at(udidA).probePID);
}

TEST_F(SimHealthCheck, OutputThatIsNotTheDeviceListDropsEveryDevice) {
    FakeXcrun xcrun(folder, "echo garbage");
    SimHealth before;
    before = before.after(udidA, "iPhone", SimHealth::Outcome::answered(), moment.t);
    before.save(store);
    moment.pass(30);
    SimHealth h = check(xcrun, {{udidA, "iPhone"}});
    // The service did answer, so it is fine, but without a readable list no device is known to be
    // booted. A is therefore dropped and not probed.
    EXPECT_EQ(h.state, State::ok);
    EXPECT_TRUE(h.devices.empty());
    EXPECT_EQ(xcrun.calls(), std::vector<std::string>{listCall});
}

TEST_F(SimHealthCheck, ADeviceThatStopsAnsweringGoesDownAndComesBack) {
    FakeXcrun xcrun(folder, bootedAB);
    // While this file exists the script hangs for device A; the list call still works.
    std::ofstream(folder / ("hang-" + udidA));
    check(xcrun, {{udidA, "iPhone"}});
    moment.pass(30);
    SimHealth down = check(xcrun, {{udidA, "iPhone"}});
    ASSERT_TRUE(down.deviceDown(udidA));
    // The first check was miss one and this is miss two, so the device is down from now on.
    EXPECT_EQ(down.deviceDown(udidA)->since, moment.t);
    EXPECT_EQ(down.state, State::ok) << "the service itself answered";

    std::filesystem::remove(folder / ("hang-" + udidA));
    moment.pass(30);
    SimHealth up = check(xcrun, {{udidA, "iPhone"}});
    EXPECT_FALSE(up.deviceDown(udidA));
    EXPECT_EQ(up.devices.at(udidA).misses, 0);
    EXPECT_EQ(up.devices.at(udidA).since, std::nullopt);
}

// A probe process that could not be reaped is stood in for by a live child of the test.
class HungProbe : public SimHealthCheck {
protected:
    // The three members below are initialised in the order they are declared, and each needs the
    // one before it: the start time needs the pid, and the birth date needs the start time.
    // Reordering them would read values not yet set.
    ChildGuard hung = startChild([] {
        ::pause();
        return 0;
    });
    std::uint64_t start = SimHealth::startTime(hung);
    // The start time counts microseconds since 1970, hence the division by 1e6.
    Date born = Clock::fromSecondsSince1970(static_cast<double>(start) / 1e6);

    void SetUp() override {
        // With a start time of 0 the process could not be recognised again, and the tests would
        // prove nothing.
        ASSERT_NE(start, 0u);
        // Half of the 600 s for which a hung probe is waited for, so by default it still counts.
        moment.t = born + std::chrono::seconds(300);
    }
    void TearDown() override {
        ::kill(hung, SIGKILL);
        waitChild(hung);
    }
    // Leaves a record with one miss and a probe still running. The start time goes with the pid
    // because a pid can be reused by another process. The record dates from the child's birth, so
    // at 300 s it is too old to be reused.
    void recordHungService() {
        SimHealth h;
        h.checked = born;
        h.misses = 1;
        h.probePID = hung;
        h.probeStart = start;
        h.save(store);
    }
};

TEST_F(HungProbe, ALiveHungServiceProbeCountsAMissWithoutRunningSimctl) {
    FakeXcrun xcrun(folder, R"(printf '{}')");
    recordHungService();
    SimHealth h = check(xcrun);
    EXPECT_TRUE(xcrun.calls().empty());
    EXPECT_EQ(h.state, State::notResponding);
    // The recorded miss plus one for the probe that is still hanging, which is enough to mark the
    // service down.
    EXPECT_EQ(h.misses, 2);
    EXPECT_EQ(h.probePID, hung);
    EXPECT_EQ(h.probeStart, start);
    EXPECT_EQ(SimHealth::load(store), h);
}

TEST_F(HungProbe, TheHungProbeIsNoLongerWaitedForWhenOldGoneReusedOrForced) {
    FakeXcrun xcrun(folder, R"(printf '{}')");
    struct Case {
        const char* name;
        double after;
        std::uint64_t recordedStart;
        bool force;
    };
    // The first case adds 300 s to the 300 s of SetUp and so reaches the limit of 600 s. The
    // second keeps the time but shifts the recorded start by one, so the live process no longer
    // fits the record. The third changes nothing but forces the check.
    const Case cases[] = {
        {"600 s after its start", 300, start, false},
        {"the pid now belongs to another start", 0, start + 1, false},
        {"a forced check", 0, start, true},
    };
    const Date base = moment.t;
    for (const Case& c : cases) {
        recordHungService();
        SimHealth h = *SimHealth::load(store);
        h.probeStart = c.recordedStart;
        h.save(store);
        moment.t = base + std::chrono::seconds(static_cast<int>(c.after));
        const std::size_t callsBefore = xcrun.calls().size();
        SimHealth after = check(xcrun, {}, c.force);
        // The script's log grows through all the cases, so each one is measured against the count
        // just before it.
        EXPECT_EQ(xcrun.calls().size(), callsBefore + 1) << c.name;
        EXPECT_EQ(after.state, State::ok) << c.name;
        EXPECT_EQ(after.probePID, std::nullopt) << c.name;
        EXPECT_EQ(after.probeStart, std::nullopt) << c.name;
    }
}

TEST_F(HungProbe, AHungDeviceProbeStopsTheOtherDeviceProbesButTheServiceResultIsSaved) {
    FakeXcrun xcrun(folder, bootedAB);
    SimHealth::Probing probing = xcrun.probing(store);
    const SimHealth::Prober real = probing.probe;
    std::vector<std::string> probed;
    // Notes each device probe and answers for A with a lost answer plus the pid of the live child,
    // as a prober does when it cannot reap its process. Everything else goes to the real script.
    probing.probe = [&](const std::vector<std::string>& arguments, double seconds) {
        if (arguments.at(0) == "getenv") probed.push_back(arguments.at(1));
        if (arguments.at(0) == "getenv" && arguments.at(1) == udidA) {
            return SimHealth::ProbeResult{SimHealth::Outcome::noAnswer(), {}, hung};
        }
        return real(arguments, seconds);
    };
    const Names both{{udidA, "iPhone"}, {udidB, "iPad"}};
    SimHealth h = SimHealth::check(both, false, moment.clock(), probing);
    EXPECT_EQ(probed, std::vector<std::string>{udidA});
    EXPECT_EQ(h.state, State::ok);
    EXPECT_EQ(h.devices.at(udidA).probePID, hung);
    EXPECT_EQ(h.devices.at(udidA).probeStart, start);
    // B was not tried, so it has no entry at all rather than a miss.
    EXPECT_EQ(h.devices.count(udidB), 0u);
    EXPECT_EQ(SimHealth::load(store), h);

    // Next time the live hung probe counts as a miss and the other device gets its turn.
    moment.pass(30);
    probed.clear();
    SimHealth next = SimHealth::check(both, false, moment.clock(), probing);
    // A is skipped because its hung probe is still alive and only 330 s old; that adds its second
    // miss, which takes it down.
    EXPECT_EQ(probed, std::vector<std::string>{udidB});
    EXPECT_TRUE(next.deviceDown(udidA));
    EXPECT_EQ(next.devices.at(udidA).probePID, hung);
    EXPECT_FALSE(next.deviceDown(udidB));
}

TEST_F(SimHealthCheck, WhileAnotherProbesAnOrdinaryCheckReturnsTheStoredRecordAndAForcedOneWaits) {
    FakeXcrun xcrun(folder, R"(printf '{}')");
    SimHealth stored;
    // A marker: a check that returns this text handed back the stored record, and one that probed
    // clears it.
    stored.detail = "stored";
    stored.save(store);
    std::optional<Files::FileLock> held = Files::FileLock::acquire(store / "sim-probe.lock");

    EXPECT_EQ(check(xcrun), stored);
    EXPECT_TRUE(xcrun.calls().empty());

    std::optional<SimHealth> forced;
    // A forced check blocks until the lock is free, so it needs a thread of its own while this one
    // holds the lock.
    std::thread waiter([&] { forced = check(xcrun, {}, true); });
    // Gives a check that ignores the lock time to start the script and be noticed in the calls.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(xcrun.calls().empty()) << "a forced check probed while the lock was held";
    held.reset();
    waiter.join();
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->detail, std::nullopt);
    EXPECT_EQ(xcrun.calls().size(), 1u);
}

TEST_F(SimHealthCheck, ChecksFromSeveralProcessesShareOneProbe) {
    // Each probe notes when another one runs at the same time.
    FakeXcrun xcrun(folder, R"(mkdir "$DIR/busy" 2>/dev/null || echo overlap >> "$DIR/overlap"
sleep 0.4; rmdir "$DIR/busy"; printf '{}')");
    // The script's mkdir fails when the folder already exists, so two probes at the same time
    // leave the overlap file. The 0.4 s pause keeps each probe busy long enough for the four
    // children to meet.
    auto checkFromChildren = [&](bool force) {
        std::vector<ChildGuard> children;
        for (int i = 0; i < 4; ++i) {
            children.push_back(startChild([&] {
                // Separate processes cannot share the clock moved by hand, so the real one is
                // used. The time-out is 5 s instead of 2 to allow for the pause and the load.
                SimHealth h = SimHealth::check({}, force, Clock::now, xcrun.probing(store, 5));
                return h.state == State::ok ? 0 : 2;
            }));
        }
        for (pid_t child : children) EXPECT_EQ(waitChild(child), 0);
    };
    checkFromChildren(false);
    EXPECT_EQ(xcrun.calls().size(), 1u) << "ordinary checks at once share one probe";
    checkFromChildren(true);
    // One call from the ordinary round plus four forced ones.
    EXPECT_EQ(xcrun.calls().size(), 5u) << "forced checks each probe, one after the other";
    EXPECT_FALSE(Files::exists(folder / "overlap"));
}

}  // namespace

}  // namespace simHealthCheckTest
