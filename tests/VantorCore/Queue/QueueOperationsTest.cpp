/*
 * Runs the queue's operations one at a time in this process and checks what they leave behind.
 * Most tests empty the queue, put tickets in by joining or by storing them directly, call an
 * operation, and then read the queue or its history again, so the checks see stored state and not
 * a returned copy. The reorder tests and the questions about the list work on vectors in memory
 * instead. Time is passed in as a fixed moment, which makes leases and ranks exact. Holders
 * matter: a ticket whose holder process has ended is swept, so tickets that must last need a live
 * one.
 */
#include "ChildProcess.hpp"
#include "QueueTickets.hpp"

#include "Platform/Files.hpp"
#include "Platform/ProcessSignals.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace queueOperationsTest {
using namespace queuetest;

namespace {

// The test process itself is the usual holder, since it is sure to be alive while its tickets are
// checked.
const std::int32_t me = static_cast<std::int32_t>(::getpid());

// Joins with the arguments that the reuse rules depend on; the rest are fixed: no guest, no needs,
// not for remote running, and the same moment each time. The id returned tells whether a waiting
// place was reused or a new ticket was made.
std::string joinAs(std::optional<std::int32_t> agent, const std::string& label, bool reuse, bool runsCommand = false,
                   std::int32_t holder = me) {
    return JobQueue::join(holder, agent, label, "/work/app", reuse, runsCommand, std::nullopt, false, std::nullopt,
                          false, at(base));
}

// Reads the queue anew on each call, so a ticket fetched before an operation does not change with
// it.
QueueTicket only(const std::string& id) {
    for (const QueueTicket& t : JobQueue::load()) {
        if (t.id == id) return t;
    }
    // Records the failure without leaving the function, which has to return a ticket; the caller's
    // checks then go on with a blank one.
    ADD_FAILURE() << "no ticket " << id;
    return {};
}

// Meant for a history with a single record. EXPECT_FALSE does not return, so the empty case is
// guarded again before front() is used; the value given then does not matter, as the failure is
// already recorded.
QueueRecord::Result lastResult() {
    auto history = JobQueue::history(at(base));
    EXPECT_FALSE(history.empty());
    return history.empty() ? QueueRecord::Result::done : history.front().result;
}

}  // namespace

TEST(QueueOperations, JoinAddsAWaitingTicketWithTheHoldersStart) {
    freshQueue();
    std::string id = JobQueue::join(me, 42, "build", "/work/app", false, true, std::string("guest-1"), true,
                                    std::vector<std::string>{}, true, at(base));
    QueueTicket t = only(id);
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(t.state, QueueTicket::State::waiting);
    EXPECT_EQ(t.created, at(base));
    EXPECT_EQ(t.seen, at(base));
    EXPECT_EQ(t.runsCommand, true);
    EXPECT_EQ(t.remoteOK, true);
    EXPECT_EQ(t.preferRemote, true);
    EXPECT_EQ(t.needs, std::nullopt);  // an empty list is no list
    EXPECT_EQ(t.guest, "guest-1");
    // A pid can be used again after its process ends. The start ticks beside it tell this holder
    // from a later process with the same number.
    EXPECT_EQ(t.holderStart, ProcessSignals::startTicks(me));

    // Prefer-remote without remote-OK is not kept.
    std::string other = JobQueue::join(me, 42, "test", "", false, false, std::nullopt, false, std::nullopt, true, at(base));
    EXPECT_EQ(only(other).preferRemote, std::nullopt);
    // A flag that is false is stored as absent, not as false.
    EXPECT_EQ(only(other).runsCommand, std::nullopt);
}

// A place is reused when the caller asks for it and the same agent has a waiting ticket that
// neither runs a command nor is a simulator turn. The ticket keeps its id and takes the new label.
TEST(QueueOperations, JoinReusesTheAgentsWaitingPlaceOnlyWhereItMay) {
    freshQueue();
    std::string first = joinAs(7, "build", true);
    EXPECT_EQ(joinAs(7, "test", true), first);
    EXPECT_EQ(only(first).label, "test");
    EXPECT_EQ(joinAs(7, "", true), first);
    EXPECT_EQ(only(first).label, "test");  // an empty label keeps the old one
    EXPECT_NE(joinAs(7, "build", false), first);
    EXPECT_NE(joinAs(8, "build", true), first);

    // Each exclusion starts from an empty queue, so the ticket in question is the only one that
    // could be reused. A reusable ticket left from before could be picked instead and hide a wrong
    // reuse.
    freshQueue();
    std::string simulatorTurn = joinAs(7, std::string(JobQueue::simulatorTurnLabel), false);
    EXPECT_NE(joinAs(7, "build", true), simulatorTurn);
    freshQueue();
    std::string command = joinAs(7, "build", false, true);
    EXPECT_NE(joinAs(7, "build", true), command);
    freshQueue();
    std::string runningOne = joinAs(7, "build", false);
    // Starting moves the ticket out of the waiting state, and that alone must rule out reuse.
    JobQueue::start(runningOne, 60, at(base));
    EXPECT_NE(joinAs(7, "build", true), runningOne);
}

TEST(QueueOperations, FinishRecordsHowTheJobEnded) {
    struct Case {
        bool running;
        std::optional<std::int32_t> status;
        bool timedOut;
        std::optional<QueueRecord::Result> stopped;
        QueueRecord::Result expected;
    };
    // The order in which the causes count: a ticket that never ran gave up, whatever else is
    // passed; then an explicit stop reason, then the time-out, then the status. So status 3 with a
    // time-out is timedOut, not failed, and a missing status counts as done.
    const Case cases[] = {
        {false, 0, true, std::nullopt, QueueRecord::Result::gaveUp},
        {true, 0, false, std::nullopt, QueueRecord::Result::done},
        {true, std::nullopt, false, std::nullopt, QueueRecord::Result::done},
        {true, 3, false, std::nullopt, QueueRecord::Result::failed},
        {true, 3, true, std::nullopt, QueueRecord::Result::timedOut},
        {true, 0, true, QueueRecord::Result::stoppedSilent, QueueRecord::Result::stoppedSilent},
    };
    for (const Case& c : cases) {
        freshQueue();
        storeTickets({c.running ? running("A", 30) : waiting("A")});
        JobQueue::finish("A", c.status, c.timedOut, c.stopped, at(base), std::nullopt);
        EXPECT_TRUE(JobQueue::load().empty());
        EXPECT_EQ(lastResult(), c.expected);
        // The status is recorded as it was given, so a missing one stays missing although the
        // result is done.
        EXPECT_EQ(JobQueue::history(at(base)).front().status, c.status);
    }
    // Finishing a ticket that is not in the queue must not invent a history record.
    freshQueue();
    JobQueue::finish("unknown", 0, false, std::nullopt, at(base), std::nullopt);
    EXPECT_TRUE(JobQueue::history(at(base)).empty());
}

TEST(QueueOperations, ReorderMovesTicketsOfTheLine) {
    struct Case {
        const char* id;
        JobQueue::Move move;
        bool changes;
        std::vector<std::string> order;
    };
    // The line starts as A, B, C, so moving A last gives B, C, A. Moves past either end, moves of
    // the running ticket R and moves of an unknown id change nothing and answer false.
    const Case cases[] = {
        {"B", JobQueue::Move::up, true, {"B", "A", "C"}},
        {"A", JobQueue::Move::up, false, {"A", "B", "C"}},
        {"A", JobQueue::Move::first, false, {"A", "B", "C"}},
        {"C", JobQueue::Move::down, false, {"A", "B", "C"}},
        {"A", JobQueue::Move::down, true, {"B", "A", "C"}},
        {"A", JobQueue::Move::last, true, {"B", "C", "A"}},
        {"C", JobQueue::Move::up, true, {"A", "C", "B"}},
        {"R", JobQueue::Move::first, false, {"A", "B", "C"}},
        {"none", JobQueue::Move::first, false, {"A", "B", "C"}},
    };
    for (const Case& c : cases) {
        // The second argument of waiting is the age in seconds, so A with 30 is the oldest and
        // stands first.
        std::vector<QueueTicket> tickets = {running("R", 5), waiting("A", 30), waiting("B", 20), waiting("C", 10)};
        // Asked before reorder changes the list, so that both judge the same order and have to
        // agree.
        EXPECT_EQ(JobQueue::canMove(tickets, c.id, c.move), c.changes) << c.id;
        EXPECT_EQ(JobQueue::reorder(tickets, c.id, c.move), c.changes) << c.id;
        std::vector<std::string> line;
        for (const QueueTicket& t : JobQueue::shown(tickets, at(base))) {
            if (t.state == QueueTicket::State::waiting) line.push_back(t.id);
        }
        EXPECT_EQ(line, c.order) << c.id << " " << JobQueue::rawValue(c.move);
    }
}

// Three tickets created at the same moment have equal keys, so swapping keys could not change
// their order. The moved ticket takes the shared key k, and the others follow in steps of 0.001: C
// gets k, A gets k + 0.001 and B gets k + 0.002.
TEST(QueueOperations, ReorderMakesEqualKeysStrictlyIncreasing) {
    std::vector<QueueTicket> tickets = {waiting("A", 5), waiting("B", 5), waiting("C", 5)};
    ASSERT_TRUE(JobQueue::reorder(tickets, "C", JobQueue::Move::first));
    const double k = base - 5;
    // Reordering sets ranks and leaves the vector as it was, so C is still at index 2.
    EXPECT_EQ(tickets[2].rank, k);
    EXPECT_DOUBLE_EQ(*tickets[0].rank, k + 0.001);
    EXPECT_DOUBLE_EQ(*tickets[1].rank, k + 0.002);
}

TEST(QueueOperations, TurnsAreKeptHandedAndPutBack) {
    freshQueue();
    // A ticket that runs on another runner, as opposed to R, which runs here. The remote setters
    // change the first kind alone.
    QueueTicket sent = running("S", 30);
    sent.runner = "m1";
    sent.runnerName = "Studio";
    sent.remoteState = RemoteState::running;
    sent.attempts = 1;
    storeTickets({waiting("W"), running("R", 30), sent});

    EXPECT_FALSE(JobQueue::extend("W", 60, at(base)));
    EXPECT_TRUE(JobQueue::extend("R", 60, at(base)));
    // The lease is counted from the moment passed in, not added to an earlier one.
    EXPECT_EQ(only("R").leaseUntil, at(base + 60));
    EXPECT_FALSE(JobQueue::renew("build", std::nullopt, 60, at(base)));

    JobQueue::setRemoteState("R", RemoteState::lost);  // runs here: no change
    EXPECT_EQ(only("R").remoteState, std::nullopt);
    JobQueue::setRemoteState("S", RemoteState::returning);
    EXPECT_EQ(only("S").remoteState, RemoteState::returning);
    JobQueue::setRemotePaused("S", std::string("owner busy"));
    EXPECT_EQ(only("S").remotePaused, "owner busy");

    // Going back to waiting clears all traces of the runner but keeps the number of attempts, so
    // tries add up over several rounds.
    JobQueue::requeue("S");
    QueueTicket back = only("S");
    EXPECT_EQ(back.state, QueueTicket::State::waiting);
    EXPECT_EQ(back.runner, std::nullopt);
    EXPECT_EQ(back.remoteState, std::nullopt);
    EXPECT_EQ(back.remotePaused, std::nullopt);
    EXPECT_EQ(back.attempts, 1);

    // A real process is needed, because hand records its start ticks and the last check depends on
    // its death.
    ChildGuard child = startChild([] {
        ::pause();
        return 0;
    });
    JobQueue::hand("R", child);
    EXPECT_EQ(only("R").holder, child);
    EXPECT_EQ(only("R").holderStart, ProcessSignals::startTicks(child));
    ::kill(child, SIGKILL);
    // Collects the killed child before the queue is asked again; until then it would remain as a
    // zombie under the same pid.
    waitChild(child);
    EXPECT_FALSE(JobQueue::extend("R", 60, at(base)));  // its holder died: swept first
}

TEST(QueueOperations, FiguresAndMarksOfATicket) {
    freshQueue();
    storeTickets({running("A", 30)});
    JobLoad forty;
    forty.cpu = 40;
    JobQueue::notePeak("A", forty);
    // Same cpu but more swap: this does not count as a higher peak. The peak is one whole sample,
    // not the highest value of each figure on its own.
    JobLoad again = forty;
    again.swapMB = 99;
    JobQueue::notePeak("A", again);  // not higher: the first peak stays
    EXPECT_EQ(only("A").peakLoad, forty);

    JobQueue::markSimulator("A");
    // Marking twice must not list the need twice.
    JobQueue::markSimulator("A");
    EXPECT_EQ(only("A").needs, (std::vector<std::string>{"simulator"}));
    JobQueue::markLoadSeen("A");
    EXPECT_EQ(only("A").loadSeen, true);
    JobQueue::report("A", 120, 3600);
    // A report replaces both figures, so passing none clears the 120 silent seconds set just
    // before.
    JobQueue::report("A", std::nullopt, 3600);
    EXPECT_EQ(only("A").silentSeconds, std::nullopt);
    EXPECT_EQ(only("A").limitSeconds, 3600);

    // Comparing the stored text shows that a report for an unknown id neither adds a ticket nor
    // alters one.
    const auto before = Files::read(JobQueue::queueURL(JobQueue::directory()));
    JobQueue::report("unknown", 1, 1);
    EXPECT_EQ(Files::read(JobQueue::queueURL(JobQueue::directory())), before);
}

// The set passed along names holders whose tickets are left out, here 4242 for the lent one. Guest
// tickets are left out as well.
TEST(QueueOperations, QuestionsAboutTheList) {
    QueueTicket guest = running("G", 5);
    guest.guest = "host-1";
    QueueTicket lent = running("L", 5);
    lent.holder = 4242;
    QueueTicket cancelled = waiting("C");
    cancelled.cancelled = true;
    cancelled.holder = 99;
    QueueTicket mine = running("M", 5);
    mine.holder = 77;

    // Of the four, M alone counts: G is a guest, L has an excluded holder and W does not have a
    // turn yet.
    EXPECT_EQ(JobQueue::turnHolders({guest, lent, mine, waiting("W")}, {4242}), (std::set<std::int32_t>{77}));
    EXPECT_FALSE(JobQueue::ownWorkBusy({guest, lent, cancelled}, {4242}));
    // An ordinary waiting ticket already makes the own work busy; it need not be running.
    EXPECT_TRUE(JobQueue::ownWorkBusy({guest, waiting("W")}, {4242}));
    // W and V are counted; the cancelled ticket is still in the list but no longer waits for a
    // turn.
    EXPECT_EQ(JobQueue::waitingBehind({guest, cancelled, waiting("W"), waiting("V")}), 2);
}

}  // namespace queueOperationsTest
