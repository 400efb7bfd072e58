/*
 * Plays whole scenarios through the runner second by second: failing links, pauses, a stop, a
 * sleep, and a system that refuses or ignores the ranking. A test changes the fake network's
 * answers, links or primary interface, steps the time on, and then compares what the runner asked
 * for and reported. The fake's list of ranks is the main evidence: each entry is one request to
 * demote interfaces, and an empty entry withdraws the ranking. Its length therefore shows exactly
 * when something was sent, repeated or held back.
 */
#include "FakeNetwork.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/NetGuard/NetGuardFiles.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace netGuardRunnerTest {
namespace {

using Kind = NetGuardEvent::Kind;
using Names = std::vector<std::string>;

// Two links, ISP one preferred; a guard that returns after two answers two seconds apart.
struct Guard {
    // Members are destroyed in reverse order, so the folder and the network, declared ahead of the
    // runner, outlive it.
    TestFolder dir;
    FakeNetwork net;
    std::unique_ptr<NetGuardRunner> runner;
    std::vector<NetGuardHistoryEntry> told;

    Guard() {
        net.services = {{"mac:1", "ISP one", "a0", true, false}, {"mac:2", "ISP two", "b0", true, false}};
        net.primary = "a0";
    }

    // The listener is attached before any step, so told misses no event. It keeps the address of
    // this Guard, which must therefore stay in place while the runner lives.
    NetGuardRunner& make(WorkQueue probes = probeInline) {
        runner = std::make_unique<NetGuardRunner>(net.environment(), dir.path(), std::move(probes));
        runner->onEvent([this](const NetGuardHistoryEntry& e) { told.push_back(e); });
        return *runner;
    }

    static NetGuardConfig config() {
        NetGuardConfig c;
        c.enabled = true;
        c.returnHold = 2;
        c.successesToReturn = 2;
        return c;
    }

    // The first step, at 10000, finds the links and probes them; the times in the tests count from
    // there.
    NetGuardRunner& started(NetGuardConfig c = config()) {
        make().set(c);
        net.stepTo(*runner, 10000);
        return *runner;
    }

    // Goes on from the last step in whole seconds, end included: from 10000, an end of 10009 gives
    // nine steps. An end that has already passed does nothing.
    void stepsUntil(double end) {
        for (double t = net.now + 1; t <= end; t += 1) net.stepTo(*runner, t);
    }

    std::vector<Kind> kinds() const {
        std::vector<Kind> out;
        for (const NetGuardHistoryEntry& e : told) out.push_back(e.event.kind);
        return out;
    }

    bool statusFile() const { return Files::exists(dir / NetGuardFiles::statusName); }
};

TEST(NetGuardRunner, FailsOverWhenThePreferredLinkFailsAndComesBackWhenItWorks) {
    Guard g;
    NetGuardRunner& runner = g.started();
    EXPECT_EQ(runner.config().links.size(), 2u);
    ASSERT_EQ(g.net.checks.size(), 2u);
    EXPECT_TRUE(g.net.checks[0].portal && g.net.checks[1].portal);  // no verdict yet: look for a sign-in page
    EXPECT_EQ(runner.status().active, "mac:1");
    EXPECT_TRUE(g.net.ranks.empty());

    g.net.answers["a0"] = NetGuardResult::failed;
    // 10009 brings the third failure in a row, the one that switches.
    g.stepsUntil(10009);
    ASSERT_EQ(g.kinds(), std::vector<Kind>{Kind::failover});
    EXPECT_EQ(g.told[0].event.why, NetGuardResult::failed);
    EXPECT_EQ(g.told[0].fromName, "ISP one");
    EXPECT_EQ(g.told[0].toName, "ISP two");
    // Only the interface ahead of the backup is named; demoting it is what makes ISP two the
    // system's choice.
    EXPECT_EQ(g.net.ranks, std::vector<Names>{{"a0"}});
    // Read from the file, so this checks what other processes see and not just the runner's own
    // state.
    NetGuardStatus onBackup = *NetGuardFiles::status(g.dir.path(), g.net.date());
    EXPECT_TRUE(onBackup.onBackup);
    EXPECT_EQ(onBackup.since, g.net.date());
    EXPECT_TRUE(onBackup.ranking);

    g.net.answers["a0"] = NetGuardResult::ok;
    g.stepsUntil(10018);
    // One second early the return must not have happened yet: the link still owes its second good
    // answer.
    EXPECT_EQ(g.kinds().size(), 1u);
    g.stepsUntil(10019);
    EXPECT_EQ(g.kinds(), (std::vector<Kind>{Kind::failover, Kind::back}));
    // The return ranks nothing; it takes back the earlier demotion with an empty list.
    EXPECT_EQ(g.net.ranks, (std::vector<Names>{{"a0"}, {}}));
    NetGuardStatus back = *NetGuardFiles::status(g.dir.path(), g.net.date());
    EXPECT_FALSE(back.onBackup);
    EXPECT_FALSE(back.since);
    EXPECT_FALSE(back.ranking);
    EXPECT_EQ(NetGuardFiles::history(g.dir.path()), g.told);
}

TEST(NetGuardRunner, APauseFromAnotherProcessWithdrawsTheRankingUntilItEnds) {
    Guard g;
    NetGuardRunner& runner = g.started();
    g.net.answers["a0"] = NetGuardResult::failed;
    g.stepsUntil(10009);
    ASSERT_EQ(g.net.ranks, std::vector<Names>{{"a0"}});

    const Date sent = g.net.date();
    // Dated with the fake's clock, since the runner judges a command's age by that date and would
    // drop a stale one.
    ASSERT_TRUE(NetGuardFiles::send({NetGuardCommand::Action::pause, {}, 15, sent}, g.dir.path()));
    g.stepsUntil(10010);
    EXPECT_EQ(g.net.ranks.back(), Names{});
    NetGuardConfig paused = runner.config();
    EXPECT_TRUE(paused.paused);
    EXPECT_EQ(paused.pausedUntil, sent + std::chrono::seconds(900));
    // The pause is stored with the configuration, so a runner started later would find it too.
    EXPECT_EQ(Json::fromJson<NetGuardConfig>(*Files::read(g.dir / "netguard.json"), Json::Form::reference), paused);
    NetGuardStatus status = *NetGuardFiles::status(g.dir.path(), g.net.date());
    EXPECT_TRUE(status.paused);
    EXPECT_EQ(status.pausedUntil, paused.pausedUntil);
    EXPECT_FALSE(status.active);

    // Still failing when the pause ends: the guard takes ISP two again, silently.
    g.stepsUntil(10908);
    // Sent at 10009, the pause of 900 seconds ends at 10909; one second before that nothing new
    // may have been ranked.
    EXPECT_EQ(g.net.ranks.size(), 2u);
    g.stepsUntil(10910);
    EXPECT_FALSE(runner.config().paused);
    EXPECT_EQ(runner.status().active, "mac:2");
    EXPECT_EQ(g.net.ranks.back(), Names{"a0"});
    // ISP two is in use again, but the list still holds just the first failover, so nobody is told
    // twice about the same outage.
    EXPECT_EQ(g.kinds(), std::vector<Kind>{Kind::failover});
}

TEST(NetGuardRunner, SwitchingTheGuardOffWithdrawsTheRankingAndTheStatus) {
    Guard g;
    NetGuardRunner& runner = g.started();
    g.net.answers["a0"] = NetGuardResult::failed;
    g.stepsUntil(10009);
    ASSERT_TRUE(g.statusFile());
    NetGuardConfig off = runner.config();
    off.enabled = false;
    runner.set(off);
    // No step is taken here, so the withdrawal has to follow from the new configuration itself and
    // not from the passing of time.
    FakeNetwork::settle(runner);
    EXPECT_EQ(g.net.ranks, (std::vector<Names>{{"a0"}, {}}));
    EXPECT_FALSE(g.statusFile());
    std::size_t checks = g.net.checks.size();
    g.stepsUntil(10030);
    // Twenty-one more steps without a single probe: a guard that is off leaves the links alone.
    EXPECT_EQ(g.net.checks.size(), checks);
    EXPECT_FALSE(g.statusFile());
}

TEST(NetGuardRunner, ARoundCollectedAfterStopPublishesWritesAndRanksNothing) {
    Guard g;
    // Probes run on the queue until the last round, which runs on threads of its own.
    bool threaded = false;
    // The flag is captured by reference, so the test can change how probes run after the runner
    // has been made.
    NetGuardRunner& runner = g.make([&threaded](std::function<void()> work) {
        if (threaded) std::thread(std::move(work)).detach(); else work();
    });
    runner.set(Guard::config());
    g.net.stepTo(runner, 10000);
    g.net.answers["a0"] = NetGuardResult::failed;
    g.stepsUntil(10008);
    ASSERT_EQ(runner.status().links.at(0).health, NetGuardHealth::suspect);
    const std::size_t answers = g.net.checks.size();

    // The third failure would fail over, but its probes hang until the runner stopped.
    threaded = true;
    // Must come before the step; otherwise the probe threads could answer before stop and the
    // round would count as a normal one.
    g.net.hold();
    g.net.stepTo(runner, 10009);
    runner.stop();
    EXPECT_FALSE(g.statusFile());
    // Taken after the stop, so that anything the late round adds shows up as a difference.
    const auto ranks = g.net.ranks;
    const auto history = Files::read(g.dir / NetGuardFiles::historyName);
    g.net.release();
    // Both links were probed in the held round, hence two answers more than before.
    ASSERT_TRUE(g.net.waitForAnswers(answers + 2));
    // Nothing signals that a late round was dropped, so the test allows about 100 ms, in 20 turns
    // of 5 ms, for the results to arrive and be worked off before it looks.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        FakeNetwork::settle(runner);
    }
    EXPECT_FALSE(g.statusFile());
    EXPECT_EQ(g.net.ranks, ranks);
    EXPECT_EQ(Files::read(g.dir / NetGuardFiles::historyName), history);
    EXPECT_TRUE(g.told.empty());
}

TEST(NetGuardRunner, ReadsTheLinksAtMostEveryTwoSecondsAndAfreshAfterASleep) {
    Guard g;
    NetGuardConfig slow = Guard::config();
    // Keeps the regular probes out of the way, so that the counts below change only through the
    // two-second reading of the links or through a sleep.
    slow.interval = 1000;
    NetGuardRunner& runner = g.started(slow);
    int reads = g.net.serviceReads;
    g.net.stepTo(runner, 10001.9);
    EXPECT_EQ(g.net.serviceReads, reads);
    g.net.stepTo(runner, 10002);
    EXPECT_EQ(g.net.serviceReads, reads + 1);

    // An empty list does not replace the known one.
    g.net.services.clear();
    g.net.stepTo(runner, 10004);
    EXPECT_EQ(runner.status().links.size(), 2u);
    g.net.services = {{"mac:1", "ISP one", "a0", true, false}, {"mac:2", "ISP two", "b0", true, false}};

    // 30 seconds between steps: nothing due; 31: the machine slept and every link is probed.
    std::size_t checks = g.net.checks.size();
    // One jump instead of stepsUntil, whose one-second steps would leave no gap for the runner to
    // notice.
    g.net.stepTo(runner, 10034);
    EXPECT_EQ(g.net.checks.size(), checks);
    g.net.stepTo(runner, 10065);
    EXPECT_EQ(g.net.checks.size(), checks + 2);
}

TEST(NetGuardRunner, ALinkWithoutItsInterfaceIsAbsentWithoutAProbe) {
    Guard g;
    g.net.services[1].present = false;
    NetGuardRunner& runner = g.started();
    ASSERT_EQ(g.net.checks.size(), 1u);
    EXPECT_EQ(g.net.checks[0].interface, "a0");
    // Within the start window a missing interface is not yet held against it.
    EXPECT_EQ(runner.status().links.at(1).health, NetGuardHealth::unknown);
    // By now the start window is over, and the missing interface counts as absent without one
    // probe having been sent to it.
    g.stepsUntil(10061);
    EXPECT_EQ(runner.status().links.at(1).health, NetGuardHealth::absent);
    for (const FakeNetwork::Check& c : g.net.checks) EXPECT_EQ(c.interface, "a0");
    // A link that answered ok is probed without looking for a sign-in page.
    EXPECT_FALSE(g.net.checks.back().portal);
}

TEST(NetGuardRunner, RanksTheInterfacesAheadOfTheActiveLinkAndRefreshesOrRepeatsThem) {
    Guard g;
    g.net.services = {{"A", "A", "a0", true, false}, {"X", "X", "x0", false, false}, {"B", "B", "b0", true, false},
                      {"C", "C", "c0", true, false}};
    NetGuardConfig pinned = Guard::config();
    // C is last in order and the others work, so only the pin can make it active. The demoted list
    // is then a0 and b0, as X is not present.
    pinned.pinned = "C";
    NetGuardRunner& runner = g.started(pinned);
    ASSERT_EQ(runner.status().active, "C");
    EXPECT_EQ(g.net.ranks, (std::vector<Names>{{"a0", "b0"}}));
    // The system now appears to follow the ranking, so what is sent from here on is the 20-second
    // refresh and no repair.
    g.net.primary = "c0";
    g.stepsUntil(10019);
    EXPECT_EQ(g.net.ranks.size(), 1u);
    g.stepsUntil(10020);
    EXPECT_EQ(g.net.ranks.size(), 2u);

    // A failed send is repeated at the next settling until it works.
    g.net.rankWorks = false;
    g.stepsUntil(10040);
    // The refresh due at 10040 is the third request and the first to fail.
    ASSERT_EQ(g.net.ranks.size(), 3u);
    EXPECT_TRUE(runner.status().cannotSwitch);
    g.stepsUntil(10041);
    EXPECT_EQ(g.net.ranks.size(), 4u);
    g.net.rankWorks = true;
    g.stepsUntil(10043);
    // Two steps but only one more request: the first that works ends the repeating.
    EXPECT_EQ(g.net.ranks.size(), 5u);
    EXPECT_FALSE(runner.status().cannotSwitch);

    // Unpinned, the preferred link is taken back and the ranking withdrawn.
    NetGuardConfig free = runner.config();
    free.pinned.reset();
    runner.set(free);
    g.stepsUntil(10050);
    EXPECT_EQ(runner.status().active, "A");
    EXPECT_EQ(g.net.ranks.back(), Names{});
}

TEST(NetGuardRunner, AFailedWithdrawalIsSentAgain) {
    Guard g;
    NetGuardRunner& runner = g.started();
    g.net.answers["a0"] = NetGuardResult::failed;
    g.stepsUntil(10009);
    g.net.rankWorks = false;
    g.net.answers["a0"] = NetGuardResult::ok;
    g.stepsUntil(10019);  // back on ISP one: the withdrawal fails
    ASSERT_EQ(g.net.ranks, (std::vector<Names>{{"a0"}, {}}));
    g.stepsUntil(10021);
    // Two steps, two repeats: a withdrawal that fails is not forgotten, or ISP one would stay
    // demoted although it is in use.
    EXPECT_EQ(g.net.ranks.size(), 4u);
    g.net.rankWorks = true;
    g.stepsUntil(10024);
    EXPECT_EQ(g.net.ranks.size(), 5u);
    EXPECT_EQ(g.net.ranks.back(), Names{});
    EXPECT_FALSE(runner.status().ranking);
}

TEST(NetGuardRunner, ARankingTheSystemDoesNotFollowIsSentOnceMoreThenWithdrawnForFiveMinutes) {
    Guard g;
    // The fake accepts each ranking but leaves the primary interface as it is, so success of the
    // request alone proves nothing.
    g.net.follows = false;
    NetGuardConfig pinned = Guard::config();
    pinned.pinned = "mac:2";
    NetGuardRunner& runner = g.started(pinned);
    ASSERT_EQ(g.net.ranks, std::vector<Names>{{"a0"}});

    // Behind a tunnel the guard cannot judge: nothing more is sent.
    g.net.primary = "utun3";
    // The primary is none of the known links, so it neither confirms nor contradicts the ranking.
    g.stepsUntil(10019);
    EXPECT_EQ(g.net.ranks.size(), 1u);

    g.net.primary = "a0";
    g.stepsUntil(10020);  // the 20-second refresh, then the check: sent once more
    ASSERT_EQ(g.net.ranks, (std::vector<Names>{{"a0"}, {"a0"}, {"a0"}}));
    g.stepsUntil(10027);
    EXPECT_EQ(g.net.ranks.size(), 3u);
    EXPECT_FALSE(runner.status().refused);
    g.stepsUntil(10028);  // 8 seconds later still not followed: refused and withdrawn
    EXPECT_EQ(g.net.ranks.back(), Names{});
    NetGuardStatus refused = runner.status();
    EXPECT_TRUE(refused.refused);
    // Giving up also takes the demotion back, so no useless ranking is left in the system.
    EXPECT_FALSE(refused.ranking);
    std::size_t withdrawn = g.net.ranks.size();
    // Withdrawn at 10028, the ranking rests for 300 seconds, and at 10328 nothing has been sent
    // yet.
    g.stepsUntil(10328);
    EXPECT_EQ(g.net.ranks.size(), withdrawn);
    g.stepsUntil(10329);  // five minutes on, the ranking is wished and sent again
    EXPECT_EQ(g.net.ranks.back(), Names{"a0"});
    EXPECT_FALSE(runner.status().refused);
}

}  // namespace
}  // namespace netGuardRunnerTest
