// Taking a turn: `wait` through the built tool, and the waiting loop's lines in-process
// with a clock that the test moves.

#include "tavvan/QueueWaiter.hpp"
#include "tavvan/RunTavvan.hpp"
#include "tavvan/BusyQueue.hpp"
#include "tavvan/StatusFixture.hpp"

#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"
#include "VantorCore/Simulators/SimHealth.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

#include <future>
#include <thread>

using tavvantest::runTavvan;

TEST(WaitCommand, TakesTheTurnForTheCallingShellWithALease) {
    queuetest::freshQueue();
    tavvantest::freshStatus(4);
    auto ran = runTavvan({"wait", "--label", "tests"});
    EXPECT_EQ(ran.status, 0);
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(ran.out.rfind("Mac load ", 0), 0U) << ran.out;
    const auto tickets = tavvantest::storedTickets();
    ASSERT_EQ(tickets.size(), 1U);
    EXPECT_TRUE(isRunning(tickets[0]));
    EXPECT_EQ(tickets[0].label, "tests");
    // The tool has already exited, so its own process id would name a dead holder. The turn
    // belongs to its parent, which here is the test program.
    EXPECT_EQ(tickets[0].holder, ::getpid()) << "the caller of tavvan holds a wait turn";
    EXPECT_FALSE(tickets[0].runsCommand.value_or(false));
    ASSERT_TRUE(tickets[0].leaseUntil);
    // The lease runs 45 minutes from the moment the turn was taken. The tolerance of 30 seconds
    // allows for the time since then: checked 2 seconds later, 2698 remain.
    EXPECT_NEAR(Clock::secondsBetween(Clock::now(), *tickets[0].leaseUntil), 2700, 30);

    // Inside that turn, another wait takes no ticket.
    auto nested = runTavvan({"wait"}, {{"TAVVAN_TURN", tickets[0].id}});
    // The id in TAVVAN_TURN matches a stored ticket, so the command succeeds at once and the count
    // stays at one.
    EXPECT_EQ(nested.status, 0);
    EXPECT_EQ(tavvantest::storedTickets().size(), 1U);
    // A turn id the queue does not hold queues as usual. (The first turn started long
    // enough ago that the queue does not wait for its load to show.)
    JobQueue::change([](std::vector<QueueTicket>& list) {
        // A negative offset gives a moment in the past, here 100 seconds ago.
        list[0].started = QueueWaiter::deadlineAfter(Clock::now(), -100);
    });
    EXPECT_EQ(runTavvan({"wait"}, {{"TAVVAN_TURN", "gone"}}).status, 0);
    // The first ticket is still stored beside the new one, so an unknown id neither fails the
    // command nor replaces a turn.
    EXPECT_EQ(tavvantest::storedTickets().size(), 2U);
}

TEST(WaitCommand, TimesOutWithTheWaitingLineAndLeavesTheTicket) {
    tavvantest::busyQueue();
    // With a timeout of 0 the deadline is reached at once, yet the waiting line must still be
    // printed.
    auto ran = runTavvan({"wait", "--timeout", "0"});
    EXPECT_EQ(ran.status, 1);
    // After a timeout the load summary goes to standard error; when the turn is taken, it goes to
    // standard output.
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err.rfind("tavvan: waiting in the queue, place 1 of 1, 1 running", 0), 0U) << ran.err;
    EXPECT_NE(ran.err.find("the job starts by itself, no need to retry\nMac load "), std::string::npos) << ran.err;
    const auto tickets = tavvantest::storedTickets();
    ASSERT_EQ(tickets.size(), 2U);
    // The running job is first in the list and ours follows it, still waiting although its command
    // has ended.
    EXPECT_TRUE(isWaiting(tickets[1]));
}

TEST(WaitCommand, TheOwnerRemovingTheTicketEndsWithSeventyFive) {
    tavvantest::busyQueue();
    // The command blocks until its ticket is gone, so it needs a thread of its own. Without the
    // async policy it might be deferred until get(), and the loop below would never see the
    // ticket.
    auto waiting = std::async(std::launch::async, [] { return runTavvan({"wait", "--timeout", "60", "--label", "x"}); });
    std::optional<std::string> id;
    // 200 tries with 50 ms between them look for about 10 seconds, well inside the command's own
    // timeout of 60.
    for (int tries = 0; tries < 200 && !id; ++tries) {
        for (const QueueTicket& ticket : tavvantest::storedTickets())
            if (ticket.label == "x") id = ticket.id;
        if (!id) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // If this fails, the future's destructor still waits for the command to end.
    ASSERT_TRUE(id);
    JobQueue::remove(*id);
    auto ran = waiting.get();
    // Status 75 tells a removal apart from a timeout, which ends with 1.
    EXPECT_EQ(ran.status, 75);
    EXPECT_NE(ran.err.find("tavvan: removed from the queue by the owner\n"), std::string::npos) << ran.err;
}

TEST(WaitingLoop, PrintsAtTheStartOnChangesAndEveryTenMinutes) {
    queuetest::freshQueue();
    // A job that stays running keeps our ticket waiting through the whole test.
    queuetest::storeTickets({tavvantest::runningJob("busy")});
    Date now = Clock::now();
    const Date start = now;
    const std::string id = JobQueue::join(::getpid(), std::nullopt, "mine", "/w", false, true, std::nullopt, false,
                                          std::nullopt, false, now);
    QueueWaiter::Pacing pacing;
    pacing.now = [&] { return now; };
    int passes = 0;
    pacing.sleep = [&](double seconds) {
        // Sleeping only moves the test's clock, so more than 20 minutes of waiting pass without
        // real delay.
        now = QueueWaiter::deadlineAfter(now, seconds);
        tavvantest::freshStatus(1);
        // A ticket joins ahead of ours after 100 seconds.
        if (++passes == 20) {
            // A pass sleeps 5 seconds, so the 20th pass falls at 100 seconds.
            JobQueue::change([&](std::vector<QueueTicket>& list) {
                QueueTicket ahead = queuetest::waiting("ahead");
                // Our ticket was created at the start, so a creation time 10 seconds earlier ranks
                // this one before it.
                ahead.created = QueueWaiter::deadlineAfter(start, -10);
                ahead.seen = now;
                // Index 0 is the running job and index 1 was ours, so the list order agrees with
                // the creation times.
                list.insert(list.begin() + 1, ahead);
            });
        }
        // ... and stays seen.
        JobQueue::change([&](std::vector<QueueTicket>& list) {
            // Until the 20th pass no ticket has this id, and the loop changes nothing.
            for (QueueTicket& ticket : list)
                if (ticket.id == "ahead") ticket.seen = now;
        });
    };
    tavvantest::freshStatus(1);
    testing::internal::CaptureStderr();
    // The deadline of 1300 seconds falls just before the next repeat would be due, at 1310.
    const auto turn = QueueWaiter::waitTurn(id, std::nullopt, QueueWaiter::deadlineAfter(start, 1300), pacing);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(turn.kind, QueueWaiter::Turn::Kind::timedOut);
    const std::string first = "tavvan: waiting in the queue, place 1 of 1, 1 running";
    const std::string second = "tavvan: waiting in the queue, place 2 of 2, 1 running";
    std::vector<std::string> lines;
    std::istringstream in(err);
    // Both expected texts have the same length, so one cut removes the rest of the line for either
    // of them.
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, first.size()));
    // At the start, at the change of place, then after more than 600 s without change
    // (605 and 1210 s after the change at 100 s: 705 s and 1310 s, past the deadline).
    EXPECT_EQ(lines, (std::vector<std::string>{first, second, second})) << err;
}

TEST(WaitingLoop, TheSimulatorLineWhileTheServiceIsDown) {
    QueueTicket ticket = queuetest::waiting("sim");
    ticket.needs = std::vector<std::string>{"simulator"};
    SimHealth health;
    health.state = SimHealth::State::notResponding;
    // This moment is 22:13:20 UTC, which gives the 22:13 expected below once the time zone is set
    // to UTC.
    health.since = Clock::fromSecondsSince1970(1700000000);
    health.checked = Clock::now();
    // Confirms that the queue holds this ticket back for the simulators before its waiting line is
    // judged.
    ASSERT_TRUE(JobQueue::waitsForSimulators(ticket, health, Clock::now()));
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(QueueWaiter::waitingLine(JobQueue::Step::wait(1, 1, 0), true, health.since, ticket),
              "tavvan: waiting: the simulator service is not responding (since 22:13); the job starts by itself "
              "when it answers again, no need to retry");
    // The expected text is 68 characters long, so only the beginning is compared. Without a known
    // start of the outage the line says "now".
    EXPECT_EQ(QueueWaiter::waitingLine(JobQueue::Step::wait(1, 1, 0), true, std::nullopt, ticket).substr(0, 68),
              "tavvan: waiting: the simulator service is not responding (since now)");
    ticket.waitReason = "cpu";
    // The step's numbers are place, waiting tickets and running jobs: 3, 4 and 1. The simulator
    // line above leaves them out.
    EXPECT_EQ(QueueWaiter::waitingLine(JobQueue::Step::wait(3, 4, 1), false, std::nullopt, ticket),
              "tavvan: waiting in the queue, place 3 of 4, 1 running (the CPU is full); the job starts by itself, no "
              "need to retry");
}
