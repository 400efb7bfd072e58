/*
 * Pins down which waiting ticket the queue starts here, which it sends to a paired machine and
 * what it reports as holding the head of the line back. Small builders shape tickets and offers
 * relative to one fixed instant, and a table runs them through the full form of admit. The
 * remaining tests cover the short form that answers ids, the question whether one running ticket
 * blocks the line, and the wait for a simulator service that is down.
 */
#include "QueueTickets.hpp"

#include "VantorCore/Queue/Admission.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace admissionTest {
using namespace queuetest;

namespace {

// Enough memory that the cores alone decide the rows using it.
constexpr double plenty = 1e12;

// Builds a free offer whose last sign of life lies seenAgo seconds before the common instant. The
// rows need that age because an offer still counts at 45 s and no longer at 45.5 s.
RunnerOffer runner(const std::string& id, double seenAgo = 0, std::vector<std::string> capabilities = {}) {
    RunnerOffer offer;
    offer.id = id;
    offer.name = id + " name";
    offer.free = true;
    offer.capabilities = std::move(capabilities);
    offer.seen = at(base - seenAgo);
    return offer;
}

// Takes and returns the ticket by value, so these helpers can be nested around waiting and running
// within a table row.
QueueTicket remoteOK(QueueTicket t) {
    t.remoteOK = true;
    return t;
}

QueueTicket simulator(QueueTicket t) {
    t.needs = std::vector<std::string>{"simulator"};
    return t;
}

// The rows fill these members by position, so a new member in the middle shifts the meaning of the
// values after it.
struct Case {
    const char* name;
    std::vector<QueueTicket> tickets;
    std::int64_t slots = 2;
    bool hardLimit = false;
    std::vector<RunnerOffer> runners = {};
    bool simulatorsDown = false;
    // Zero sets no cap: the row with the xcode offer passes 0 and still gets its simulator ticket
    // reported as the blocked head.
    std::int64_t simulatorCap = 0;
    std::int64_t outside = 0;
    std::optional<Capacity> capacity = std::nullopt;
    // Holds the ids to start here, then pairs of ticket and runner, then the blocked head, if
    // there is one.
    Admission expected = {};
};

// The count goes with the reasons "running" and "outsideSimulators"; the settling and load reasons
// carry none.
Admission::Blocked held(const char* id, const char* reason, std::optional<std::int64_t> count = std::nullopt) {
    return Admission::Blocked{id, reason, count};
}

}  // namespace

// One pass starts at most one unforced ticket here, since a fresh start must first show its load.
// A start with its load seen still holds the next one back at 19.9 s but not at 30 s; with its
// load unseen, 90 s are enough. Forced tickets skip these checks yet use up a slot: with one slot,
// F starts and A is then blocked by one running job.
TEST(Admission, ThePassDecidesTheHeadAndRoutesToPairedMachines) {
    // Outside simulators reduce the slots but leave at least one: 2 slots less 3 gives 1, which R
    // fills, so A waits. With one outside simulator and nothing running, that one slot is free and
    // A starts. A job started 100 s ago still reserves cores and memory, which is why 3.5 cores
    // are too few until the reservation has ended at 190 s. The two memory rows differ by a single
    // byte and so fix the comparison as "at least". A ticket sent to a runner stays the blocked
    // head when no slot is free here.
    const Case cases[] = {
        {"only the head is decided", {waiting("A", 5), waiting("B", 1)}, 2, false, {}, false, 0, 0, {}, {{"A"}, {}, {}}},
        {"a fresh start whose load has not shown settles the next",
         {running("A", 5, false), waiting("B")}, 2, false, {}, false, 0, 0, {}, {{}, {}, held("B", "settling")}},
        {"load seen, 30 s after the start: let through", {running("A", 30), waiting("B")}, 2, false, {}, false, 0, 0, {},
         {{"B"}, {}, {}}},
        {"load seen, but within the spacing", {running("A", 19.9), waiting("B")}, 2, false, {}, false, 0, 0, {},
         {{}, {}, held("B", "settling")}},
        {"load not seen, settled after 90 s", {running("A", 90, false), waiting("B")}, 2, false, {}, false, 0, 0, {},
         {{"B"}, {}, {}}},
        {"no slot: the load reason", {waiting("A", 599)}, 0, false, {}, false, 0, 0, {}, {{}, {}, held("A", "memory")}},
        {"no slot, but 600 s of patience", {waiting("A", 600)}, 0, false, {}, false, 0, 0, {}, {{"A"}, {}, {}}},
        {"no patience past a hard limit", {waiting("A", 6000)}, 0, true, {}, false, 0, 0, {},
         {{}, {}, held("A", "memory")}},
        {"forced runs whatever the load and takes a slot",
         {with(waiting("F", 1), [](auto& t) { t.forced = true; }), waiting("A", 6000)}, 1, false, {}, false, 0, 0, {},
         {{"F"}, {}, held("A", "running", 1)}},
        {"forced with no slots at all", {with(waiting("F", 1), [](auto& t) { t.forced = true; }), waiting("A")}, 0, false,
         {}, false, 0, 0, {}, {{"F"}, {}, held("A", "memory")}},
        {"outside simulators never take the last slot", {running("R", 500), waiting("A")}, 2, false, {}, false, 0, 3, {},
         {{}, {}, held("A", "outsideSimulators", 1)}},
        {"outside simulators, all slots run here", {running("R", 500), running("S", 400), waiting("A")}, 2, false, {},
         false, 0, 3, {}, {{}, {}, held("A", "running", 2)}},
        {"one outside simulator, a slot left", {waiting("A")}, 2, false, {}, false, 0, 1, {}, {{"A"}, {}, {}}},
        {"reservation: cores short for a job started 100 s ago", {running("R", 100), waiting("A")}, 4, false, {}, false, 0,
         0, Capacity{3.5, plenty}, {{}, {}, held("A", "settling")}},
        {"reservation over after 180 s", {running("R", 190), waiting("A")}, 4, false, {}, false, 0, 0,
         Capacity{3.5, plenty}, {{"A"}, {}, {}}},
        {"memory one byte short", {simulator(running("R", 100)), waiting("A")}, 4, false, {}, false, 0, 0,
         Capacity{10, 6'979'321'855.0}, {{}, {}, held("A", "settling")}},
        {"memory just enough", {simulator(running("R", 100)), waiting("A")}, 4, false, {}, false, 0, 0,
         Capacity{10, 6'979'321'856.0}, {{"A"}, {}, {}}},
        {"cores enough, slots used", {running("R", 100), waiting("A")}, 1, false, {}, false, 0, 0, Capacity{10, plenty},
         {{}, {}, held("A", "running", 1)}},
        {"offer seen 45 s ago is free", {running("R", 500), remoteOK(waiting("A"))}, 1, false, {runner("m1", 45)}, false,
         0, 0, {}, {{}, {{"A", "m1"}}, held("A", "running", 1)}},
        {"offer seen 45.5 s ago is not", {running("R", 500), remoteOK(waiting("A"))}, 1, false, {runner("m1", 45.5)},
         false, 0, 0, {}, {{}, {}, held("A", "running", 1)}},
        {"an offer a running ticket names is taken",
         {with(running("R", 500), [](auto& t) { t.runner = "m1"; }), remoteOK(waiting("A"))}, 0, false, {runner("m1")},
         false, 0, 0, {}, {{}, {}, held("A", "memory")}},
        {"sent once, never again", {running("R", 500), with(remoteOK(waiting("A")), [](auto& t) { t.attempts = 1; })}, 1,
         false, {runner("m1")}, false, 0, 0, {}, {{}, {}, held("A", "running", 1)}},
        {"needs beyond the offer's capabilities", {running("R", 500), simulator(remoteOK(waiting("A")))}, 1, false,
         {runner("m1", 0, {"xcode"})}, false, 0, 0, {}, {{}, {}, held("A", "running", 1)}},
        {"prefer remote goes remote with slots free",
         {with(remoteOK(waiting("A", 2)), [](auto& t) { t.preferRemote = true; }), waiting("B", 1)}, 2, false,
         {runner("m1")}, false, 0, 0, {}, {{"B"}, {{"A", "m1"}}, {}}},
        {"remote OK alone stays here while a slot is free", {remoteOK(waiting("A"))}, 2, false, {runner("m1")}, false, 0,
         0, {}, {{"A"}, {}, {}}},
        {"two runners, three tickets, slots used",
         {running("R", 500), remoteOK(waiting("A", 3)), remoteOK(waiting("B", 2)), remoteOK(waiting("C", 1))}, 1, false,
         {runner("m1"), runner("m2")}, false, 0, 0, {}, {{}, {{"A", "m1"}, {"B", "m2"}}, held("A", "running", 1)}},
        {"the service down holds simulator tickets back", {simulator(waiting("S", 2)), waiting("A", 1)}, 2, false, {},
         true, 0, 0, {}, {{"A"}, {}, {}}},
        {"the cap reached holds simulator tickets back", {simulator(running("R", 500)), simulator(waiting("S", 2))}, 4,
         false, {}, false, 1, 0, {}, {{}, {}, {}}},
        {"below the cap", {simulator(running("R", 500)), simulator(waiting("S", 2))}, 4, false, {}, false, 2, 0, {},
         {{"S"}, {}, {}}},
        {"cancelled tickets are not in line", {with(waiting("X", 9), [](auto& t) { t.cancelled = true; }), waiting("A")},
         2, false, {}, false, 0, 0, {}, {{"A"}, {}, {}}},
    };
    for (const Case& c : cases) {
        // The last argument is the reason to report when the load leaves no slot, hence "memory"
        // in the expected values.
        Admission got = JobQueue::admit(c.tickets, c.slots, c.hardLimit, at(base), c.runners, c.simulatorsDown,
                                        c.simulatorCap, false, c.outside, c.capacity, "memory");
        // The three parts are compared separately, so a failure shows which decision of the row
        // went wrong.
        EXPECT_EQ(got.local, c.expected.local) << c.name;
        EXPECT_EQ(got.remote, c.expected.remote) << c.name;
        EXPECT_EQ(got.blocked, c.expected.blocked) << c.name;
    }
}

TEST(Admission, TheShortFormObservesSpacingAndAnswersIds) {
    // Two slots are free, yet just A comes back, because B would have to wait for A's start to
    // settle.
    EXPECT_EQ(JobQueue::admit({waiting("A", 2), waiting("B", 1)}, 2, false, at(base)), (std::vector<std::string>{"A"}));
    EXPECT_TRUE(JobQueue::admit({running("R", 5), waiting("A")}, 2, false, at(base)).empty());
    // Ten seconds of waiting are far below the 600 that let a ticket start without a slot.
    EXPECT_TRUE(JobQueue::admit({waiting("A", 10)}, 0, false, at(base)).empty());
}

TEST(Admission, BlocksAsksWhetherGivingUpATurnLetsTheLineStart) {
    // Slots 1: the running ticket holds the head back; spacing does not count here.
    EXPECT_TRUE(JobQueue::blocks("R", {running("R", 1), waiting("A")}, 1, false, at(base), false, 0, 0));
    // Nothing waits behind it, or only a forced ticket that runs anyway.
    EXPECT_FALSE(JobQueue::blocks("R", {running("R", 1)}, 1, false, at(base), false, 0, 0));
    // F starts beside R anyway, so R giving up its turn would gain nothing.
    EXPECT_FALSE(JobQueue::blocks(
        "R", {running("R", 1), with(waiting("F"), [](auto& t) { t.forced = true; })}, 1, false, at(base), false, 0, 0));
    // No slot either way.
    EXPECT_FALSE(JobQueue::blocks("R", {running("R", 1), waiting("A")}, 0, true, at(base), false, 0, 0));
    // A waiting ticket blocks nobody.
    EXPECT_FALSE(JobQueue::blocks("A", {waiting("A"), waiting("B")}, 1, false, at(base), false, 0, 0));
}

TEST(Admission, WaitsForSimulatorsWhileTheServiceWasFoundDownWithinTenMinutes) {
    SimHealth down;
    down.state = SimHealth::State::notResponding;
    // The finding counts for less than 600 s: at 599 it still holds the ticket, at exactly 600 it
    // has lapsed.
    down.checked = at(base - 599);
    const QueueTicket ticket = simulator(waiting("S"));
    EXPECT_TRUE(JobQueue::waitsForSimulators(ticket, down, at(base)));
    down.checked = at(base - 600);
    EXPECT_FALSE(JobQueue::waitsForSimulators(ticket, down, at(base)));
    // A fresh finding again, so the false answers below come from the ticket or the state and not
    // from age.
    down.checked = at(base);
    EXPECT_FALSE(JobQueue::waitsForSimulators(waiting("A"), down, at(base)));
    // A ticket that already runs has nothing left to wait for.
    EXPECT_FALSE(JobQueue::waitsForSimulators(simulator(running("S", 1)), down, at(base)));
    EXPECT_FALSE(JobQueue::waitsForSimulators(ticket, std::nullopt, at(base)));
    // Just notResponding makes tickets wait; unavailable does not, however fresh the finding.
    down.state = SimHealth::State::unavailable;
    EXPECT_FALSE(JobQueue::waitsForSimulators(ticket, down, at(base)));
}

}  // namespace admissionTest
