// The tool server's queue place, in-process: a clock that only the pauses move, the
// call's pauses recorded, and the keeper thread let through one round at a time.

#include "tavvan/QueueKeeper.hpp"
#include "tavvan/QueueWaiter.hpp"

#include "VantorCore/Compact/CompactStatus.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"
#include "tavvan/BusyQueue.hpp"
#include "tavvan/StatusFixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;


constexpr std::int32_t agentPid = 4242;

std::string loadLine() { return Compact::line(QueueWaiter::snapshot()); }

void endBusyJob(Date now) { JobQueue::finish("busy", 0, false, std::nullopt, now, std::nullopt); }

// The keeper's tickets in the queue, as stored.
std::vector<QueueTicket> keeperTickets() {
    std::vector<QueueTicket> mine;
    for (QueueTicket& ticket : JobQueue::load())
        if (ticket.id != "busy") mine.push_back(std::move(ticket));
    return mine;
}

// The one ticket of the keeper.
QueueTicket keeperTicket() {
    const auto mine = keeperTickets();
    EXPECT_EQ(mine.size(), 1U);
    return mine.empty() ? QueueTicket{} : mine.front();
}

double leaseLeft(const QueueTicket& ticket, Date now) {
    return ticket.leaseUntil ? Clock::secondsBetween(now, *ticket.leaseUntil) : -1;
}

std::optional<QueueRecord> recordOf(const std::string& id, Date now) {
    for (const QueueRecord& record : JobQueue::history(now))
        if (record.id == id) return record;
    return std::nullopt;
}

// Time as the keeper sees it: moved only by the test and the pauses.
class TestClock {
public:
    Date now() {
        std::function<void(Date)> observe;
        Date at;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            at = now_;
            observe = observer_;
        }
        if (observe) observe(at);
        return at;
    }
    void advance(double seconds) {
        std::lock_guard<std::mutex> guard(mutex_);
        now_ = QueueWaiter::deadlineAfter(now_, seconds);
    }
    // Called with the time on every read, outside the clock's lock.
    void observe(std::function<void(Date)> observer) {
        std::lock_guard<std::mutex> guard(mutex_);
        observer_ = std::move(observer);
    }

private:
    std::mutex mutex_;
    Date now_ = Clock::now();
    std::function<void(Date)> observer_;
};

// The keeper thread's pauses: each round waits for the test to let it through, and
// moves the clock by the pause.
class Rounds {
public:
    explicit Rounds(TestClock& clock) : clock_(clock) {}

    void pause(double seconds, const std::stop_token& stop) {
        std::unique_lock<std::mutex> hold(mutex_);
        threads_.insert(std::this_thread::get_id());
        ++parked_;
        changed_.notify_all();
        changed_.wait(hold, stop, [&] { return open_ > 0; });
        --parked_;
        if (open_ > 0) {
            --open_;
            clock_.advance(seconds);
        }
    }

    // Lets `count` rounds run one after another; true when each ended, with the thread
    // pausing again or, after its last round, no longer keeping.
    bool run(int count, const QueueKeeper& keeper) {
        for (int round = 0; round < count; ++round) {
            if (!until([&] { return paused(); })) return false;
            {
                std::lock_guard<std::mutex> guard(mutex_);
                ++open_;
            }
            changed_.notify_all();
            if (!until([&] { return paused() || !keeper.keeping(); })) return false;
        }
        return true;
    }

    bool isKeeper(std::thread::id thread) {
        std::lock_guard<std::mutex> guard(mutex_);
        return threads_.count(thread) > 0;
    }
    std::size_t threads() {
        std::lock_guard<std::mutex> guard(mutex_);
        return threads_.size();
    }

private:
    bool paused() {
        std::lock_guard<std::mutex> guard(mutex_);
        return parked_ > 0 && open_ == 0;
    }
    bool until(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            std::unique_lock<std::mutex> hold(mutex_);
            changed_.wait_for(hold, 1ms);
        }
        return true;
    }

    TestClock& clock_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    int parked_ = 0;
    int open_ = 0;
    std::set<std::thread::id> threads_;
};

// The seams of one keeper. Declared before the keeper, so the keeper goes first.
struct Harness {
    TestClock clock;
    Rounds rounds{clock};
    std::vector<double> pauses;                 // the call pauses asked for
    double slowness = 0;                        // added to each call pause
    std::function<void(std::size_t)> onPause;   // after the n-th call pause (from 1)
    std::optional<std::int32_t> agent = agentPid;

    QueueKeeper::Seams seams() {
        QueueKeeper::Seams seams;
        seams.now = [this] { return clock.now(); };
        seams.pause = [this](double seconds) {
            pauses.push_back(seconds);
            clock.advance(seconds + slowness);
            if (onPause) onPause(pauses.size());
        };
        seams.roundPause = [this](double seconds, std::stop_token stop) { rounds.pause(seconds, stop); };
        seams.agent = [this] { return agent; };
        return seams;
    }
};

// The answer while the one slot is taken by another job.
const std::string busyAnswer =
    "Waiting: place 1 of 1, 1 running: 1 job running. Your place is kept; do not start the heavy work yet. Do light "
    "work and call wait_for_capacity again in a few minutes.";

// A keeper whose call finds the one slot taken by another job: its place waits.
class WaitingPlace : public testing::Test {
protected:
    WaitingPlace() { tavvantest::busyQueue(); }

    // A call that does not wait: the keeper's ticket id.
    std::string call() {
        EXPECT_EQ(keeper.waitForCapacity("build", 0), busyAnswer);
        return keeperTicket().id;
    }

    // A turn that comes to the waiting place while nobody asks: the keeper's id.
    std::string grantBetweenCalls() {
        call();
        EXPECT_TRUE(h.rounds.run(1, keeper));
        const QueueTicket waiting = keeperTicket();
        EXPECT_TRUE(isWaiting(waiting));
        EXPECT_FALSE(waiting.leaseUntil);

        endBusyJob(h.clock.now());
        EXPECT_TRUE(h.rounds.run(1, keeper));
        const QueueTicket granted = keeperTicket();
        EXPECT_TRUE(isRunning(granted));
        EXPECT_DOUBLE_EQ(leaseLeft(granted, h.clock.now()), QueueKeeper::keeperLease);
        // With no waiting place left the thread ends at its next round.
        EXPECT_TRUE(h.rounds.run(1, keeper));
        EXPECT_FALSE(keeper.keeping());
        return granted.id;
    }

    Harness h;
    const Date asked = h.clock.now();
    QueueKeeper keeper{h.seams()};
};

}  // namespace

TEST(QueueKeeper, AnswersTheTurnAtOnceWhenThereIsRoom) {
    queuetest::freshQueue();
    tavvantest::freshStatus(1);
    Harness h;
    QueueKeeper keeper(h.seams());
    EXPECT_EQ(keeper.waitForCapacity("MCP wait", 20),
              "Your turn after 0 s: start now; the turn lasts 15 min. " + loadLine());
    EXPECT_TRUE(h.pauses.empty());
    EXPECT_FALSE(keeper.keeping());

    const QueueTicket ticket = keeperTicket();
    EXPECT_TRUE(isRunning(ticket));
    EXPECT_EQ(ticket.holder, ::getpid());
    EXPECT_EQ(ticket.agent, agentPid);
    EXPECT_EQ(ticket.label, "MCP wait");
    EXPECT_EQ(ticket.folder, std::filesystem::current_path().string());
    EXPECT_NE(ticket.runsCommand, true);
    EXPECT_NE(ticket.remoteOK, true);
    EXPECT_DOUBLE_EQ(leaseLeft(ticket, h.clock.now()), QueueKeeper::callLease);
}

TEST(QueueKeeper, ATurnDuringACallIsAnsweredWithTheWholeSecondsWaited) {
    tavvantest::busyQueue();
    Harness h;
    h.slowness = 0.45;  // each pause takes 2.45 s: the answer cuts 4.9 s to 4
    h.onPause = [&](std::size_t n) {
        if (n == 2) endBusyJob(h.clock.now());
    };
    QueueKeeper keeper(h.seams());
    EXPECT_EQ(keeper.waitForCapacity("build", 20),
              "Your turn after 4 s: start now; the turn lasts 15 min. " + loadLine());
    EXPECT_EQ(h.pauses, (std::vector<double>{2, 2}));
    EXPECT_FALSE(keeper.keeping());
    const QueueTicket ticket = keeperTicket();
    EXPECT_TRUE(isRunning(ticket));
    EXPECT_DOUBLE_EQ(leaseLeft(ticket, h.clock.now()), QueueKeeper::callLease);
}

TEST(QueueKeeper, WaitsInTwoSecondStepsThenKeepsOnePlaceWithOneThread) {
    // Without an agent the queue cannot give the place back: the keeper keeps its own.
    for (const std::optional<std::int32_t> agent : {std::optional<std::int32_t>(agentPid), std::optional<std::int32_t>()}) {
        SCOPED_TRACE(agent ? "with an agent" : "without an agent");
        tavvantest::busyQueue();
        Harness h;
        h.agent = agent;
        QueueKeeper keeper(h.seams());
        const Date start = h.clock.now();
        EXPECT_EQ(keeper.waitForCapacity("build", 5), busyAnswer);
        EXPECT_EQ(h.pauses, (std::vector<double>{2, 2, 2}));
        EXPECT_TRUE(keeper.keeping());
        const QueueTicket first = keeperTicket();
        EXPECT_TRUE(isWaiting(first));
        EXPECT_DOUBLE_EQ(Clock::secondsBetween(start, first.seen), 6);

        // A waiting time of 0 steps once; the place and the keeper thread stay the same.
        EXPECT_EQ(keeper.waitForCapacity("build", 0), busyAnswer);
        EXPECT_EQ(h.pauses.size(), 3U);
        ASSERT_TRUE(h.rounds.run(2, keeper));
        EXPECT_EQ(h.rounds.threads(), 1U);
        EXPECT_EQ(keeperTicket().id, first.id);
        EXPECT_DOUBLE_EQ(Clock::secondsBetween(start, keeperTicket().seen), 16);
    }
}

TEST_F(WaitingPlace, ATurnThatCameBetweenCallsIsAnsweredAtOnce) {
    const std::string id = grantBetweenCalls();
    EXPECT_EQ(keeper.waitForCapacity("build", 20), "Your turn: start now; the turn lasts 15 min. " + loadLine());
    EXPECT_TRUE(h.pauses.empty());
    const QueueTicket ticket = keeperTicket();
    EXPECT_EQ(ticket.id, id);
    EXPECT_DOUBLE_EQ(leaseLeft(ticket, h.clock.now()), QueueKeeper::callLease);
    EXPECT_FALSE(keeper.keeping());
}

TEST_F(WaitingPlace, AGrantedTurnNobodyClaimedBeforeItsLeaseRanOutQueuesAgain) {
    const std::string id = grantBetweenCalls();
    h.clock.advance(QueueKeeper::keeperLease + 1);
    EXPECT_EQ(keeper.waitForCapacity("build", 20),
              "Your turn after 0 s: start now; the turn lasts 15 min. " + loadLine());
    const QueueTicket ticket = keeperTicket();
    EXPECT_NE(ticket.id, id);
    EXPECT_DOUBLE_EQ(leaseLeft(ticket, h.clock.now()), QueueKeeper::callLease);
}

TEST_F(WaitingPlace, IsGivenUpAfterMoreThan900SecondsWithoutACall) {
    const std::string id = call();

    // Rounds every 5 s: at 900 s the place is still kept, the round after gives it up.
    ASSERT_TRUE(h.rounds.run(180, keeper));
    EXPECT_TRUE(isWaiting(keeperTicket()));
    ASSERT_TRUE(h.rounds.run(1, keeper));
    EXPECT_TRUE(keeperTickets().empty());
    const auto record = recordOf(id, h.clock.now());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->result, QueueRecord::Result::gaveUp);
    EXPECT_FALSE(record->status);
    ASSERT_TRUE(h.rounds.run(1, keeper));
    EXPECT_FALSE(keeper.keeping());

    // The next call joins anew.
    EXPECT_NE(call(), id);
    EXPECT_TRUE(keeper.keeping());
}

TEST_F(WaitingPlace, IsGivenUpWhenTheAgentStartedACommandJobSinceItAsked) {
    const std::string id = call();
    const auto commandJob = [&](const std::string& jobId, std::optional<std::int32_t> agent, double afterAsked) {
        QueueTicket job = queuetest::waiting(jobId);
        job.agent = agent;
        job.runsCommand = true;
        job.created = QueueWaiter::deadlineAfter(asked, afterAsked);
        job.seen = h.clock.now();
        JobQueue::change([&](std::vector<QueueTicket>& list) { list.push_back(job); });
    };
    // Jobs of other agents, and the agent's jobs from before it asked, leave the place.
    commandJob("earlier", agentPid, -1);
    commandJob("other", agentPid + 1, 1);
    ASSERT_TRUE(h.rounds.run(1, keeper));
    EXPECT_EQ(JobQueue::load().size(), 4U);

    commandJob("run", agentPid, 1);
    ASSERT_TRUE(h.rounds.run(1, keeper));
    for (const QueueTicket& ticket : JobQueue::load()) EXPECT_NE(ticket.id, id);
    const auto record = recordOf(id, h.clock.now());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->result, QueueRecord::Result::gaveUp);
    ASSERT_TRUE(h.rounds.run(1, keeper));
    EXPECT_FALSE(keeper.keeping());
}

TEST_F(WaitingPlace, TheOwnerRemovedIsGoneAndTheNextCallJoinsAnew) {
    // Removed while a call waits: the call's next step tells.
    h.onPause = [&](std::size_t) { JobQueue::remove(keeperTicket().id); };
    EXPECT_EQ(keeper.waitForCapacity("build", 20), "The owner removed this job from the queue: do not start it.");
    EXPECT_EQ(h.pauses.size(), 1U);
    EXPECT_FALSE(keeper.keeping());
    EXPECT_TRUE(keeperTickets().empty());

    // Removed between calls: the keeper thread lets the place go and ends.
    h.onPause = nullptr;
    const std::string second = call();
    JobQueue::remove(second);
    ASSERT_TRUE(h.rounds.run(2, keeper));
    EXPECT_FALSE(keeper.keeping());
    EXPECT_TRUE(keeperTickets().empty());

    EXPECT_NE(call(), second);
}

TEST_F(WaitingPlace, ACallDuringTheRoundThatGivesItUpIsLeftWithALivePlace) {
    call();
    h.clock.advance(500);
    ASSERT_TRUE(h.rounds.run(1, keeper));  // the place is seen at 505 s

    // The next round (910 s) finds the agent silent too long; a call arrives just as
    // that round reads the clock.
    std::future<std::string> late;
    h.clock.observe([&](Date now) {
        // Only the keeper thread touches `late` here.
        if (!h.rounds.isKeeper(std::this_thread::get_id()) || late.valid()) return;
        if (Clock::secondsBetween(asked, now) <= QueueKeeper::forgotten) return;
        late = std::async(std::launch::async, [&] { return keeper.waitForCapacity("build", 0); });
        late.wait_for(300ms);
    });
    h.clock.advance(400);
    ASSERT_TRUE(h.rounds.run(1, keeper));
    h.clock.observe(nullptr);
    ASSERT_TRUE(late.valid());
    EXPECT_EQ(late.get(), busyAnswer);
    // The place the answer keeps is in the queue, and the keeper goes on stepping it.
    EXPECT_TRUE(isWaiting(keeperTicket()));
    EXPECT_TRUE(keeper.keeping());
    ASSERT_TRUE(h.rounds.run(1, keeper));
    EXPECT_TRUE(isWaiting(keeperTicket()));
}

TEST(QueueKeeper, DestroyingTheKeeperEndsItsThreadWithoutWaitingForTheRound) {
    tavvantest::busyQueue();
    const auto before = std::chrono::steady_clock::now();
    {
        QueueKeeper::Seams seams;
        seams.agent = [] { return std::optional<std::int32_t>(agentPid); };
        QueueKeeper keeper(seams);
        EXPECT_EQ(keeper.waitForCapacity("build", 0), busyAnswer);
        EXPECT_TRUE(keeper.keeping());
    }
    // The thread's pause is 5 s; the stop ends it at once.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 4s);
}
