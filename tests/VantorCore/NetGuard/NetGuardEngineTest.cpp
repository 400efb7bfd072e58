/*
 * Drives the guard's decision engine by hand, without network or timers. Time comes in two forms:
 * plain seconds, which rule intervals, grace and holds, and a date, which goes into events and is
 * checked against the limits of pins and pauses. Tests feed answers in through `record` and
 * `presence`, then call `decide`, which picks the link in use and returns the events to tell.
 * `due` lists the links to probe next. Engines are plain values, so a test can copy one and follow
 * two courses from the same state.
 */
#include "VantorCore/NetGuard/NetGuardEngine.hpp"

#include <gtest/gtest.h>

namespace netGuardEngineTest {
namespace {

using Kind = NetGuardEvent::Kind;
using R = NetGuardResult;
using H = NetGuardHealth;
using Ids = std::vector<std::string>;

const Date stamp = Clock::fromSecondsSinceReference(800000000);

// The order is the preference: eth is used whenever it can be, and wifi is the backup.
NetGuardConfig twoLinks(bool secondMetered = false) {
    NetGuardConfig c;
    c.enabled = true;
    c.links = {{"eth", true, false}, {"wifi", true, secondMetered}};
    return c;
}

// An engine long past its start window, with both links answering ok and eth in use.
NetGuardEngine settled(NetGuardConfig config = twoLinks(), double now = 1000) {
    // The start window ends at 60 and the first answers come at 1000, so no forgiveness is left.
    // The first `decide` takes eth without an event, which leaves tests free to count events from
    // zero.
    NetGuardEngine e(config);
    e.starting(0, 60);
    for (const NetGuardLink& l : config.links) e.record(l.id, R::ok, now);
    e.decide(now, stamp);
    return e;
}

H health(const NetGuardEngine& e, const std::string& id) { return e.states().at(id).health; }

TEST(NetGuardEngine, FirstChoiceIsSilentAndUrgencySetsThePace) {
    NetGuardEngine e(twoLinks());
    // Links that were never probed are due at once, and the first choice is made before any answer
    // is in.
    EXPECT_EQ(e.due(0), (Ids{"eth", "wifi"}));
    EXPECT_TRUE(e.decide(0, stamp).empty());
    EXPECT_EQ(e.active(), "eth");
    e.record("eth", R::failed, 0);  // within no grace: suspect, not ok, so urgent
    e.record("wifi", R::ok, 0);
    EXPECT_TRUE(e.due(1.9).empty());
    // One suspect link in use puts both links on the short pace of 2 seconds.
    EXPECT_EQ(e.due(2), (Ids{"eth", "wifi"}));
    e.record("eth", R::ok, 2);
    e.record("wifi", R::ok, 2);
    EXPECT_TRUE(e.due(6.9).empty());
    // Both are ok since 2, so the normal interval of 5 applies: next at 7.
    EXPECT_EQ(e.due(7), (Ids{"eth", "wifi"}));
}

TEST(NetGuardEngine, ThreeFailuresLeaveForAHealthyBackupAndPenalizeTheLinkLeft) {
    NetGuardEngine e = settled();
    e.record("eth", R::failed, 1001);
    e.record("eth", R::failed, 1003);
    EXPECT_EQ(health(e, "eth"), H::suspect);
    // Two failures of the three needed make the link suspect, which is no reason to leave yet.
    EXPECT_TRUE(e.decide(1003, stamp).empty());
    e.record("eth", R::failed, 1005);
    EXPECT_EQ(health(e, "eth"), H::down);
    std::vector<NetGuardEvent> events = e.decide(1005, stamp);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (NetGuardEvent{Kind::failover, "eth", "wifi", R::failed, stamp}));
    EXPECT_EQ(e.active(), "wifi");
    // Left at 1005 with the default penalty of 300 seconds.
    EXPECT_EQ(e.states().at("eth").penalizedUntil, 1305);
}

TEST(NetGuardEngine, ADownLinkWaitsForABackupThatIsNotYetOk) {
    // wifi suspect, or never answered yet: the guard stays on eth and says nothing.
    for (bool answered : {true, false}) {
        NetGuardEngine e(twoLinks());
        e.starting(0, 60);
        e.record("eth", R::ok, 1000);
        if (answered) e.record("wifi", R::failed, 1000);
        e.decide(1000, stamp);
        // Failures at 1001, 1002 and 1003 bring eth down while no backup is proven.
        for (int i = 0; i < 3; ++i) e.record("eth", R::failed, 1001 + i);
        EXPECT_EQ(health(e, "wifi"), answered ? H::suspect : H::unknown);
        EXPECT_TRUE(e.decide(1004, stamp).empty());
        EXPECT_EQ(e.active(), "eth");
        // The backup's first good answer is enough; eth need not fail again.
        e.record("wifi", R::ok, 1005);
        std::vector<NetGuardEvent> events = e.decide(1005, stamp);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, Kind::failover);
    }
}

TEST(NetGuardEngine, EverythingDownIsToldOnceAndRestoredOrLeftByFailover) {
    NetGuardEngine e = settled();
    for (int i = 0; i < 3; ++i) {
        e.record("eth", R::failed, 1001 + i);
        e.record("wifi", R::failed, 1001 + i);
    }
    std::vector<NetGuardEvent> events = e.decide(1004, stamp);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (NetGuardEvent{Kind::allDown, "eth", std::nullopt, std::nullopt, stamp}));
    EXPECT_TRUE(e.everythingDown());
    EXPECT_EQ(e.active(), "eth");
    // The same state tells nothing a second time.
    EXPECT_TRUE(e.decide(1005, stamp).empty());

    // The copy recovers through eth, while the original recovers through wifi.
    NetGuardEngine restored = e;
    restored.record("eth", R::ok, 1006);
    events = restored.decide(1006, stamp);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (NetGuardEvent{Kind::restored, std::nullopt, "eth", std::nullopt, stamp}));
    EXPECT_FALSE(restored.everythingDown());

    e.record("wifi", R::ok, 1006);
    events = e.decide(1006, stamp);
    ASSERT_EQ(events.size(), 1u);
    // eth is still down, so this is a failover and not a restoration, yet it ends the outage too.
    EXPECT_EQ(events[0].kind, Kind::failover);
    EXPECT_FALSE(e.everythingDown());
}

TEST(NetGuardEngine, APortalOrAMissingInterfaceIsLeftAtOnceWithItsReason) {
    NetGuardEngine portal = settled();
    portal.record("eth", R::portal, 1001);
    EXPECT_EQ(health(portal, "eth"), H::portal);
    // A portal fills the failure count to the limit of 3 in one step, so there is no suspect
    // phase.
    EXPECT_EQ(portal.states().at("eth").failures, 3);
    EXPECT_EQ(portal.decide(1001, stamp).at(0).why, R::portal);

    NetGuardEngine gone = settled();
    gone.presence("eth", false, 1001);
    EXPECT_EQ(health(gone, "eth"), H::absent);
    EXPECT_EQ(gone.decide(1001, stamp).at(0).why, R::absent);
}

TEST(NetGuardEngine, MissingInterfacesAreForgivenInTheStartWindow) {
    NetGuardEngine e(twoLinks());
    e.starting(0, 60);
    // The window covers 0 up to, but not including, 60: at 59 the missing interface is forgiven,
    // at 60 it counts in full.
    e.presence("eth", false, 59);
    EXPECT_EQ(health(e, "eth"), H::unknown);
    EXPECT_EQ(e.states().at("eth").failures, 0);
    e.presence("eth", false, 60);
    EXPECT_EQ(health(e, "eth"), H::absent);
    EXPECT_EQ(e.states().at("eth").failures, 3);
}

TEST(NetGuardEngine, ALinkBackFromAbsentHasItsFirstFailuresForgiven) {
    NetGuardEngine e = settled();
    e.presence("eth", false, 1001);
    e.presence("eth", true, 1010);
    // Forgetting the last probe makes the link due at once, though it keeps its state until an
    // answer comes.
    EXPECT_FALSE(e.states().at("eth").lastProbe);
    EXPECT_EQ(health(e, "eth"), H::absent);
    e.record("eth", R::failed, 1012);
    EXPECT_EQ(health(e, "eth"), H::unknown);
    // The grace of 20 seconds runs from the first failure at 1012, not from the return at 1010, so
    // 1031.9 is still forgiven and 1032 is not.
    e.record("eth", R::failed, 1031.9);
    EXPECT_EQ(health(e, "eth"), H::unknown);
    EXPECT_EQ(e.states().at("eth").failures, 3);
    NetGuardEngine recovers = e;
    // The count of 3 was kept throughout, so the first failure after the grace means down straight
    // away.
    e.record("eth", R::failed, 1032);
    EXPECT_EQ(health(e, "eth"), H::down);
    recovers.record("eth", R::ok, 1032);
    EXPECT_EQ(recovers.states().at("eth").failures, 0);
}

TEST(NetGuardEngine, WorkedCourseFailsOverOnAMissingInterfaceAndReturnsAfterTheHold) {
    NetGuardEngine e = settled();
    e.presence("eth", false, 1000);
    std::vector<NetGuardEvent> events = e.decide(1000, stamp);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (NetGuardEvent{Kind::failover, "eth", "wifi", R::absent, stamp}));
    EXPECT_EQ(e.states().at("eth").penalizedUntil, 1300);

    e.presence("eth", true, 1100);
    EXPECT_EQ(e.due(1100).front(), "eth");
    double t = 1100;
    // Answers come every 5 seconds from 1100 to 1125. The sixth meets the required count, but the
    // hold of 60 seconds is still running.
    for (int i = 1; i <= 6; ++i, t += 5) {
        e.record("eth", R::ok, t);
        e.record("wifi", R::ok, t);
        EXPECT_TRUE(e.decide(t, stamp).empty()) << i;
        EXPECT_EQ(e.due(t + 4.9), Ids{});
    }
    // Six answers in a row by 1125; the first of them at 1100: back at 1160.
    EXPECT_TRUE(e.decide(1159.9, stamp).empty());
    // The penalty set on eth until 1300 does not delay this return.
    events = e.decide(1160, stamp);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (NetGuardEvent{Kind::back, "wifi", "eth", std::nullopt, stamp}));

    NetGuardConfig stay = twoLinks();
    stay.autoReturn = false;
    NetGuardEngine manual = settled(stay);
    manual.presence("eth", false, 1000);
    manual.decide(1000, stamp);
    manual.presence("eth", true, 1001);
    // Twenty good answers and a decision long after any hold: without `autoReturn` the guard still
    // stays on wifi.
    for (int i = 0; i < 20; ++i) manual.record("eth", R::ok, 1001 + i);
    EXPECT_TRUE(manual.decide(5000, stamp).empty());
    EXPECT_EQ(manual.active(), "wifi");
}

TEST(NetGuardEngine, FrequentFailoversLengthenTheReturnHold) {
    struct Case {
        std::vector<double> failovers;  // seconds before now
        double hold;
    };
    // Three failovers within 599 seconds raise the hold from 60 to 180. Five within 50 seconds, or
    // six within 1799, raise it to 600. A failover exactly 1800 seconds old no longer counts, so
    // the last row falls back to 180.
    const Case cases[] = {
        {{10, 20}, 60},
        {{10, 20, 599}, 180},
        {{10, 20, 30, 40}, 180},
        {{10, 20, 30, 40, 50}, 600},
        {{10, 20, 30, 700, 800, 1799}, 600},
        {{10, 20, 30, 700, 800, 1800}, 180},
    };
    for (const Case& c : cases) {
        NetGuardEngine e = settled();
        const double now = 10000;
        // Each failover leaves eth or wifi, whichever is in use, when it goes down.
        std::vector<double> times(c.failovers.rbegin(), c.failovers.rend());
        // The list is reversed because the engine is fed in rising time: 20 and 10 seconds ago
        // become 9980 and 9990.
        for (double ago : times) {
            double t = now - ago;
            std::string from = *e.active();
            std::string to = from == "eth" ? "wifi" : "eth";
            // The other link has to be ok before the one in use vanishes, or `decide` would have
            // nowhere to go.
            e.record(to, R::ok, t);
            e.presence(from, false, t);
            ASSERT_EQ(e.decide(t, stamp).size(), 1u);
            // The link comes back at once, so that it can take the next failover.
            e.presence(from, true, t);
            e.record(from, R::ok, t);
        }
        EXPECT_EQ(e.returnHold(now), c.hold) << c.failovers.size();
    }
}

TEST(NetGuardEngine, APinHoldsTheLinkWhateverItsHealthAndEndsIntoTheReturnRule) {
    NetGuardConfig config = twoLinks();
    NetGuardEngine e = settled(config);
    config.pinned = "wifi";
    config.pinnedUntil = stamp + std::chrono::seconds(900);
    e.update(config);
    std::vector<NetGuardEvent> events = e.decide(1001, stamp);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (NetGuardEvent{Kind::manual, "eth", "wifi", std::nullopt, stamp}));
    for (int i = 0; i < 3; ++i) e.record("wifi", R::failed, 1002 + i);
    // wifi is down and eth is ok, yet the pin forbids a failover.
    EXPECT_TRUE(e.decide(1005, stamp).empty());
    EXPECT_EQ(e.active(), "wifi");

    // The pin ends with wifi working again; eth has been fine for long: back to eth.
    e.record("wifi", R::ok, 1006);
    for (int i = 0; i < 6; ++i) e.record("eth", R::ok, 1010 + i);
    // A limit equal to the given date has run out. The same call lifts the pin and applies the
    // return rule, so the event is a return and not a manual switch.
    events = e.decide(1100, stamp + std::chrono::seconds(900));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::back);
    EXPECT_FALSE(e.config().pinned);

    NetGuardConfig disabledPin = twoLinks();
    disabledPin.links[1].enabled = false;
    disabledPin.pinned = "wifi";
    NetGuardEngine ignored = settled(disabledPin);
    // A pin to a disabled link has no effect.
    EXPECT_TRUE(ignored.decide(1001, stamp).empty());
    EXPECT_EQ(ignored.active(), "eth");
}

TEST(NetGuardEngine, APauseForgetsTheChoiceAndItsEndChoosesAgainSilently) {
    NetGuardEngine e = settled();
    for (int i = 0; i < 3; ++i) {
        e.record("eth", R::failed, 1001 + i);
        e.record("wifi", R::failed, 1001 + i);
    }
    ASSERT_EQ(e.decide(1004, stamp).size(), 1u);
    NetGuardConfig paused = e.config();
    paused.paused = true;
    paused.pausedUntil = stamp + std::chrono::seconds(60);
    e.update(paused);
    // The update itself clears the choice and the outage, before any decision is made.
    EXPECT_FALSE(e.active());
    EXPECT_FALSE(e.everythingDown());
    EXPECT_TRUE(e.due(1010).size() == 2);  // still probing, no longer urgent
    EXPECT_TRUE(e.decide(1010, stamp).empty());

    // The pause ends at the next decision after its limit; every link is still down.
    EXPECT_TRUE(e.decide(1100, stamp + std::chrono::seconds(60)).empty());
    EXPECT_FALSE(e.config().paused);
    EXPECT_FALSE(e.active());
    // The end of the pause at 1100 starts a new grace of 20 seconds, so the outage is told at 1120
    // and not before. No link is in use by then, hence the event without a `from`.
    EXPECT_TRUE(e.decide(1119.9, stamp).empty());
    std::vector<NetGuardEvent> events = e.decide(1120, stamp);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (NetGuardEvent{Kind::allDown, std::nullopt, std::nullopt, std::nullopt, stamp}));

    NetGuardEngine healthy = settled();
    NetGuardConfig short_ = healthy.config();
    short_.paused = true;
    // This pause is over before it is handed in, so the next decision lifts it and takes eth
    // silently.
    short_.pausedUntil = stamp - std::chrono::seconds(1);
    healthy.update(short_);
    EXPECT_TRUE(healthy.decide(1001, stamp).empty());
    EXPECT_EQ(healthy.active(), "eth");
}

TEST(NetGuardEngine, MeteredLinksWaitingBelowAreProbedRarelyOrNotAtAll) {
    NetGuardEngine e = settled(twoLinks(true));
    // eth follows the normal interval of 5 seconds, while the metered backup waits the standby
    // interval of 300, until 1300.
    EXPECT_EQ(e.due(1005), (Ids{"eth"}));
    EXPECT_EQ(e.due(1300), (Ids{"eth", "wifi"}));

    NetGuardConfig never = twoLinks(true);
    // Zero means no probes at all while the link is on standby, however much time passes.
    never.meteredStandbyInterval = 0;
    NetGuardEngine off = settled(never);
    EXPECT_EQ(off.due(100000), (Ids{"eth"}));
    off.record("eth", R::failed, 100000);  // urgent now: every link at the short pace
    EXPECT_EQ(off.due(100002), (Ids{"eth", "wifi"}));

    NetGuardEngine removed = settled();
    NetGuardConfig one = removed.config();
    one.links.pop_back();
    removed.update(one);
    // An answer that arrives after its link was removed must not bring the link's state back.
    removed.record("wifi", R::failed, 1001);
    EXPECT_FALSE(removed.states().contains("wifi"));
}

}  // namespace
}  // namespace netGuardEngineTest
