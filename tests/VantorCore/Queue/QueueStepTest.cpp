/*
 * Drives JobQueue::step, the call by which a job asks whether it may start, against tickets stored
 * for each test. A test empties the queue, stores its tickets, steps one of them with a given
 * assessment and time, then loads the queue again to see what was saved. The callbacks in
 * StepSources stand for costly facts such as runners, simulator health and load, and several tests
 * count how often they are asked. Time comes in as an argument, so limits can be checked to the
 * second without waiting.
 */
#include "ChildProcess.hpp"
#include "QueueTickets.hpp"

#include "VantorCore/Advisor/Assessment.hpp"
#include "VantorCore/Queue/Admission.hpp"
#include "VantorCore/Queue/JobQueue.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace queueStepTest {
using namespace queuetest;

namespace {

// The slots are the number of jobs the machine is judged to bear, and the reasons are the texts
// from which a wait reason is chosen when the load takes the slots.
Assessment withSlots(int slots, std::vector<std::string> reasons = {}) {
    Assessment a;
    a.recommendedParallelJobs = slots;
    a.reasons = std::move(reasons);
    return a;
}

// Loads the stored queue anew at each call, so a test sees what the step saved and not its own
// copy. A missing ticket is reported as a failure and an empty ticket returned, so the checks that
// follow fail too.
QueueTicket find(const std::string& id) {
    for (const QueueTicket& t : JobQueue::load()) {
        if (t.id == id) return t;
    }
    ADD_FAILURE() << "no ticket " << id;
    return {};
}

// The outage is reported by a check made the given number of seconds before the base time.
SimHealth downSince(double checkedAgo) {
    SimHealth h;
    h.state = SimHealth::State::notResponding;
    h.checked = at(base - checkedAgo);
    return h;
}

QueueTicket simulatorTicket(const std::string& id, double age) {
    QueueTicket t = waiting(id, age);
    t.needs = std::vector<std::string>{"simulator"};
    return t;
}

}  // namespace

TEST(QueueStep, GoStartsTheTicketWithItsLoadAndLease) {
    freshQueue();
    storeTickets({waiting("A")});
    int loads = 0;
    JobQueue::StepSources sources;
    sources.load = [&] {
        ++loads;
        return std::optional<JobLoad>(JobLoad{});
    };
    // The lease length of 60 seconds counts from the time of the step, so the lease ends at base +
    // 60.
    EXPECT_EQ(JobQueue::step("A", withSlots(2), 60.0, at(base), sources), JobQueue::Step::go());
    QueueTicket a = find("A");
    EXPECT_EQ(a.state, QueueTicket::State::running);
    EXPECT_EQ(a.started, at(base));
    EXPECT_EQ(a.leaseUntil, at(base + 60));
    EXPECT_TRUE(a.startLoad.has_value());
    // A running ticket's step only refreshes it.
    EXPECT_EQ(JobQueue::step("A", withSlots(0), 60.0, at(base + 5), sources), JobQueue::Step::go());
    EXPECT_EQ(find("A").seen, at(base + 5));
    // The load is read once, at the start; the refreshing step must not replace the start load
    // with a later one.
    EXPECT_EQ(loads, 1);
}

TEST(QueueStep, AWaitingTicketKeepsItsReasonsAndPlace) {
    freshQueue();
    storeTickets({running("R", 500), waiting("A", 20), waiting("B", 10)});
    JobQueue::StepSources sources;
    // The three numbers are the ticket's place, the tickets waiting and the jobs running: A is
    // first of two behind one running job. B below gets 2, 2 and 1.
    EXPECT_EQ(JobQueue::step("A", withSlots(1), std::nullopt, at(base), sources), JobQueue::Step::wait(1, 2, 1));
    QueueTicket a = find("A");
    EXPECT_EQ(a.waitReason, "running");
    EXPECT_EQ(a.waitCount, 1);
    EXPECT_EQ(a.waitReasons, (std::vector<std::string>{"running"}));

    // Not the head: no reason of its own.
    EXPECT_EQ(JobQueue::step("B", withSlots(1), std::nullopt, at(base), sources), JobQueue::Step::wait(2, 2, 1));
    EXPECT_EQ(find("B").waitReason, std::nullopt);
    EXPECT_EQ(find("B").waitCount, std::nullopt);

    // The load takes every slot: the load's reason joins the list, the count goes.
    JobQueue::step("A", withSlots(0, {"memory pressure warning"}), std::nullopt, at(base + 1), sources);
    // The current reason is replaced, but the list keeps each reason met so far in order. It later
    // becomes the record's waitedFor.
    a = find("A");
    EXPECT_EQ(a.waitReason, "memory");
    EXPECT_EQ(a.waitCount, std::nullopt);
    EXPECT_EQ(a.waitReasons, (std::vector<std::string>{"running", "memory"}));
    EXPECT_EQ(a.seen, at(base + 1));
}

TEST(QueueStep, TheSimulatorOutageHoldsForTenMinutesAfterTheCheck) {
    // The limit is exclusive: a check 599 seconds old still holds the ticket, one of exactly 600
    // no longer does. An old finding must not block simulator jobs for good.
    for (double checkedAgo : {599.0, 600.0}) {
        freshQueue();
        storeTickets({simulatorTicket("S", 5)});
        int asked = 0;
        JobQueue::StepSources sources;
        sources.simulators = [&] {
            ++asked;
            return std::optional<SimHealth>(downSince(checkedAgo));
        };
        // A cap of 0 does not hold the ticket back: the second round starts it with this cap in
        // place. It keeps the cap out of a test about the outage.
        sources.simulatorCap = [] { return std::int64_t{0}; };
        JobQueue::Step got = JobQueue::step("S", withSlots(2), std::nullopt, at(base), sources);
        if (checkedAgo < 600) {
            EXPECT_EQ(got, JobQueue::Step::wait(1, 1, 0));
            EXPECT_EQ(find("S").waitReason, "simulatorService");
        } else {
            EXPECT_EQ(got, JobQueue::Step::go());
        }
        // The health is asked once per step, whether or not the answer holds the ticket.
        EXPECT_EQ(asked, 1);
    }
}

TEST(QueueStep, TheSimulatorCapNamesItsOwnReason) {
    freshQueue();
    // The running job needs a simulator too and so uses up the cap of 1. With four slots and one
    // job the machine has room, which leaves the cap as the only reason to wait.
    QueueTicket r = running("R", 500);
    r.needs = std::vector<std::string>{"simulator"};
    storeTickets({r, simulatorTicket("S", 5)});
    JobQueue::StepSources sources;
    sources.simulatorCap = [] { return std::int64_t{1}; };
    EXPECT_EQ(JobQueue::step("S", withSlots(4), std::nullopt, at(base), sources), JobQueue::Step::wait(1, 1, 1));
    EXPECT_EQ(find("S").waitReason, "simulatorCap");
}

TEST(QueueStep, CallbacksAreAskedOnlyWhenNeeded) {
    freshQueue();
    storeTickets({running("R", 500), waiting("A")});
    JobQueue::StepSources sources;
    int calls = 0;
    // The comma operator counts the call and then returns an empty answer, so one counter serves
    // all four callbacks.
    sources.runners = [&] { return ++calls, std::vector<RunnerOffer>{}; };
    sources.simulators = [&] { return ++calls, std::optional<SimHealth>{}; };
    sources.simulatorCap = [&] { return ++calls, std::int64_t{0}; };
    sources.load = [&] { return ++calls, std::optional<JobLoad>{}; };
    EXPECT_EQ(JobQueue::step("A", withSlots(1), std::nullopt, at(base), sources).kind, JobQueue::Step::Kind::wait);
    // The only slot is taken, and A neither needs a simulator nor may run elsewhere. No answer
    // could change the outcome, so asking would be wasted work on each poll.
    EXPECT_EQ(calls, 0);
}

TEST(QueueStep, GoRemoteSendsTheTicketToTheChosenMachine) {
    freshQueue();
    QueueTicket a = waiting("A");
    // Leave to run elsewhere has to be given on the ticket. The local slot is taken by R, so the
    // free and just seen runner is the way out.
    a.remoteOK = true;
    storeTickets({running("R", 500), a});
    RunnerOffer offer;
    offer.id = "m1";
    offer.name = "Studio";
    offer.free = true;
    offer.seen = at(base);
    JobQueue::StepSources sources;
    sources.runners = [&] { return std::vector<RunnerOffer>{offer}; };
    EXPECT_EQ(JobQueue::step("A", withSlots(1), 30.0, at(base), sources), JobQueue::Step::goRemote("m1", "Studio"));
    QueueTicket sent = find("A");
    EXPECT_EQ(sent.runner, "m1");
    EXPECT_EQ(sent.runnerName, "Studio");
    EXPECT_EQ(sent.remoteState, RemoteState::sending);
    EXPECT_EQ(sent.attempts, 1);
    // A lease of 30 seconds was asked for, but it is not set on a ticket sent to another machine;
    // the ticket is only being sent at this point.
    EXPECT_EQ(sent.leaseUntil, std::nullopt);
}

TEST(QueueStep, GoneTicketsLeaveWithTheirRecords) {
    freshQueue();
    // Four ways to leave the queue: a waiting and a running ticket whose holder process has ended,
    // a running one whose lease ran out a second ago, and a waiting one marked as cancelled.
    QueueTicket deadWaiting = waiting("W");
    deadWaiting.holder = static_cast<std::int32_t>(reapedPid());
    QueueTicket deadRunning = running("D", 50);
    deadRunning.holder = deadWaiting.holder;
    QueueTicket leasePassed = running("L", 50);
    leasePassed.leaseUntil = at(base - 1);
    QueueTicket cancelled = waiting("C");
    cancelled.cancelled = true;
    storeTickets({deadWaiting, deadRunning, leasePassed, cancelled});

    JobQueue::StepSources sources;
    // The holder of W is gone, so its ticket is cleared away before the step looks for it. A
    // ticket that is not in the queue any more is answered with cancelled.
    EXPECT_EQ(JobQueue::step("W", withSlots(2), std::nullopt, at(base), sources), JobQueue::Step::cancelled());
    EXPECT_EQ(JobQueue::step("C", withSlots(2), std::nullopt, at(base), sources), JobQueue::Step::cancelled());
    // D and L were never stepped themselves; the steps of the others cleared them out.
    EXPECT_TRUE(JobQueue::load().empty());

    std::vector<std::pair<std::string, QueueRecord::Result>> recorded;
    for (const QueueRecord& r : JobQueue::history(at(base))) recorded.emplace_back(r.id, r.result);
    // Sorted by id so that the comparison does not depend on the order of the history.
    std::sort(recorded.begin(), recorded.end());
    // The result depends on the state the ticket left in: a running job counts as done, a waiting
    // one whose holder vanished as gaveUp, and a cancelled one as removed.
    EXPECT_EQ(recorded, (std::vector<std::pair<std::string, QueueRecord::Result>>{
                            {"C", QueueRecord::Result::removed},
                            {"D", QueueRecord::Result::done},
                            {"L", QueueRecord::Result::done},
                            {"W", QueueRecord::Result::gaveUp}}));
}

TEST(QueueStep, AHolderWhosePidWasReusedHoldsNothing) {
    freshQueue();
    // This process, but with start ticks it never had: another process under its pid.
    QueueTicket stale = running("S", 50);
    // A pid alone does not name a process for long, since the system hands it out again. The start
    // ticks tell the two apart, and a mismatch is treated like a dead holder.
    stale.holderStart = 1;
    storeTickets({stale, waiting("A")});
    // There is one slot, so A can start only if the stale ticket was cleared within the same step.
    EXPECT_EQ(JobQueue::step("A", withSlots(1), std::nullopt, at(base), {}), JobQueue::Step::go());
    ASSERT_EQ(JobQueue::history(at(base)).size(), 1u);
    EXPECT_EQ(JobQueue::history(at(base))[0].result, QueueRecord::Result::done);
}

}  // namespace queueStepTest
