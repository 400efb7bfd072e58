/*
 * Runs the job queue against real files in its data directory and checks what those files and the
 * returned lists hold afterwards. A test that touches the disk starts with freshQueue, seeds
 * tickets or history records, calls a JobQueue operation and reads the outcome back through load,
 * history or a direct parse of the JSON. Seeding goes either through the queue's own change or
 * straight to the file, and the second way sets up states that a change would tidy first. Times
 * passed in are offsets from the fixed `base`, so age limits are hit to the second without
 * waiting.
 */
#include "QueueTickets.hpp"

#include "ChildProcess.hpp"
#include "ForeignFiles.hpp"

#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Advisor/Assessment.hpp"
#include "VantorCore/Queue/JobQueue.hpp"
#include "VantorCore/Queue/QueueOperations.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace queueStoreTest {
using namespace queuetest;
namespace fs = std::filesystem;

namespace {

// A larger `endedAgo` means an older record: record("both", 100) ended at base - 100.
QueueRecord record(const std::string& id, double endedAgo, double now = base) {
    return QueueRecord(waiting(id), at(now - endedAgo), QueueRecord::Result::done);
}

// Writes past the queue's own code, so no cap or age limit has touched the records before the test
// begins. A failed ASSERT here leaves only this helper, not the test that called it.
void writeRecords(const fs::path& file, const std::vector<QueueRecord>& records) {
    ASSERT_TRUE(Files::writeAtomically(file, *Json::toJson(records, Json::Form::queue)));
}

std::vector<std::string> recordIds(const std::vector<QueueRecord>& records) {
    std::vector<std::string> out;
    for (const QueueRecord& r : records) out.push_back(r.id);
    return out;
}

}  // namespace

// Both limits are inclusive: a ticket seen exactly 600 seconds ago and a lease that ends right now
// survive, while 600.5 seconds and a lease one second past do not. The helpers set `seen` to
// `base`, so each ticket differs from a live one in a single respect. A running ticket without a
// lease stays, even after 5000 seconds.
TEST(QueueStore, LivenessAtItsBoundaries) {
    // Stands in for the real process check: pid 77 is the dead one, and 0 is no process.
    auto alive = [](std::int32_t pid) { return pid > 0 && pid != 77; };
    const std::vector<QueueTicket> tickets = {
        with(waiting("seen-600"), [](auto& t) { t.seen = at(base - 600); }),
        with(waiting("seen-600.5"), [](auto& t) { t.seen = at(base - 600.5); }),
        running("no-lease", 5000),
        with(running("lease-now", 50), [](auto& t) { t.leaseUntil = at(base); }),
        with(running("lease-past", 50), [](auto& t) { t.leaseUntil = at(base - 1); }),
        with(waiting("holder-0"), [](auto& t) { t.holder = 0; }),
        with(running("holder-dead", 5), [](auto& t) { t.holder = 77; }),
    };
    EXPECT_EQ(ids(JobQueue::prune(tickets, at(base), alive)),
              (std::vector<std::string>{"seen-600", "no-lease", "lease-now"}));
}

// R was created at base - 13 (started 3 seconds ago, created 10 before that) and F at base - 1,
// hence R before F. A is older than F but waits, so it comes last.
TEST(QueueStore, ShownListsForcedTicketsAsRunningAndLeavesCancelledOnesOut) {
    QueueTicket forced = waiting("F", 1);
    forced.forced = true;
    QueueTicket cancelled = waiting("C", 9);
    cancelled.cancelled = true;
    auto shown = JobQueue::shown({waiting("A", 5), forced, cancelled, running("R", 3)}, at(base));
    // Shown as running, it sorts among the running tickets by creation.
    ASSERT_EQ(ids(shown), (std::vector<std::string>{"R", "F", "A"}));
    EXPECT_EQ(shown[1].state, QueueTicket::State::running);
    // The forced ticket was given no start time, so the time passed to the call stands in for it.
    EXPECT_EQ(shown[1].started, at(base));
}

TEST(QueueStore, HardLimitsAreNamedByTheAssessmentsReasons) {
    Assessment a;
    EXPECT_FALSE(JobQueue::hardLimit(a));
    for (const char* reason : {"memory pressure critical", "disk almost full (3% free)", "CPU saturated: 99%",
                               "thermal state critical", "thermal state serious"}) {
        // The limit is put second, behind a harmless reason, so a check that looked at the first
        // reason alone would fail.
        a.reasons = {"load high", reason};
        EXPECT_TRUE(JobQueue::hardLimit(a)) << reason;
    }
    // Near misses: a milder level of pressure, a milder thermal state, and the CPU text in lower
    // case without its figure.
    a.reasons = {"memory pressure warning", "cpu saturated", "thermal state fair"};
    EXPECT_FALSE(JobQueue::hardLimit(a));
}

// A job found in both files appears once, and the week file's form wins. The result runs from
// newest to oldest, and a record exactly 604,800 seconds old (7 × 86,400) is already out, while
// one a second younger stays.
TEST(QueueStore, HistoryJoinsBothFilesWithinTheWeek) {
    freshQueue();
    const fs::path dir = JobQueue::directory();
    QueueRecord inBoth = record("both", 100);
    QueueRecord weekForm = inBoth;
    weekForm.label = "week form";
    writeRecords(JobQueue::weekHistoryURL(dir), {weekForm, record("week-edge", 604'800), record("week-in", 604'799)});
    writeRecords(JobQueue::historyURL(dir), {inBoth, record("recent-only", 50)});
    auto history = JobQueue::history(at(base));
    EXPECT_EQ(recordIds(history), (std::vector<std::string>{"recent-only", "both", "week-in"}));
    EXPECT_EQ(history[1].label, "week form");
}

TEST(QueueStore, TheHistoryKeepsItsCaps) {
    freshQueue();
    const fs::path dir = JobQueue::directory();
    std::vector<QueueRecord> week;
    // Ages run from 1,000 to 200,800 seconds, well inside the week, so only the cap on the count
    // can push a record out.
    for (int i = 0; i < 1000; ++i) week.push_back(record("old-" + std::to_string(i), 1000.0 + i * 200));
    writeRecords(JobQueue::weekHistoryURL(dir), week);

    JobQueue::appendHistory({record("new", 0)}, at(base));
    auto stored = Json::fromJson<std::vector<QueueRecord>>(*Files::read(JobQueue::weekHistoryURL(dir)), Json::Form::queue);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1000u);
    EXPECT_EQ(stored->front().id, "new");
    // 1,001 records meet a cap of 1,000, so the oldest, old-999, is the one dropped.
    EXPECT_EQ(stored->back().id, "old-998");

    auto recent = Json::fromJson<std::vector<QueueRecord>>(*Files::read(JobQueue::historyURL(dir)), Json::Form::queue);
    ASSERT_TRUE(recent);
    // The new record and old-0 to old-858 are under two days old, 860 in all, so here the cap of
    // 100 decides and not the age.
    EXPECT_EQ(recent->size(), 100u);
    for (const QueueRecord& r : *recent) EXPECT_LT(Clock::secondsBetween(r.ended, at(base)), 172'800.0);
}

// The ticket list is replaced without a sync, so after a crash it can be the one from
// before a finish the history kept: its tickets are swept as gone, and the finished one
// must not be recorded a second time.
TEST(QueueStore, AnOlderTicketListAfterACrashRecordsNoFinishedTicketTwice) {
    freshQueue();
    const fs::path dir = JobQueue::directory();
    storeTickets({running("finished", 60), running("other", 30)});
    // Moves the ticket into the history, which gives the later sweep a record it could wrongly
    // repeat.
    JobQueue::finish("finished", 0, false, std::nullopt, at(base), std::nullopt);
    ASSERT_EQ(recordIds(JobQueue::history(at(base))), (std::vector<std::string>{"finished"}));

    // The list as it came back: both tickets, their holders gone with the crash.
    auto gone = [](QueueTicket t) { t.holder = 0; return t; };
    ASSERT_TRUE(Files::writeAtomically(JobQueue::queueURL(dir),
                                       *Json::toJson(std::vector<QueueTicket>{gone(running("finished", 60)),
                                                                              gone(running("other", 30))},
                                                     Json::Form::queue)));
    // The extension itself does not matter. It is a change, and a change sweeps tickets whose
    // holder is gone, so "other" is recorded as ended instead of being extended.
    JobQueue::extend("other", 60, at(base + 1));
    EXPECT_TRUE(JobQueue::load().empty());
    EXPECT_EQ(recordIds(JobQueue::history(at(base + 1))), (std::vector<std::string>{"other", "finished"}));
}

// The test writes only the week file, yet "a-day" turns up in the recent one: appending rebuilds
// the recent file from the week's records. Exactly 172,800 seconds is already too old.
TEST(QueueStore, ARecentFileKeepsOnlyTheLastTwoDays) {
    freshQueue();
    const fs::path dir = JobQueue::directory();
    writeRecords(JobQueue::weekHistoryURL(dir), {record("a-day", 86'400), record("two-days", 172'800)});
    JobQueue::appendHistory({record("new", 0)}, at(base));
    auto recent = Json::fromJson<std::vector<QueueRecord>>(*Files::read(JobQueue::historyURL(dir)), Json::Form::queue);
    ASSERT_TRUE(recent);
    EXPECT_EQ(recordIds(*recent), (std::vector<std::string>{"new", "a-day"}));
}

TEST(QueueStore, AQueueThatIsNoListIsSetAsideBeforeAChangeReplacesIt) {
    freshQueue();
    const fs::path file = JobQueue::queueURL(JobQueue::directory());
    ASSERT_TRUE(Files::writeAtomically(file, "{\"half\": [1, 2"));
    JobQueue::change([](std::vector<QueueTicket>& tickets) {
        EXPECT_TRUE(tickets.empty());
        tickets.push_back(waiting("A"));
    });
    EXPECT_EQ(ids(JobQueue::load()), (std::vector<std::string>{"A"}));
    int asides = 0;
    for (const auto& entry : fs::directory_iterator(JobQueue::directory())) {
        // rfind with position 0 can match only at the start of the name, so this is a prefix test.
        if (entry.path().filename().string().rfind("queue.json.bad-", 0) == 0) {
            ++asides;
            EXPECT_EQ(Files::read(entry.path()), "{\"half\": [1, 2");
        }
    }
    EXPECT_EQ(asides, 1);
    auto log = VantorStore::recentActions(5);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().kind, "document_set_aside");
}

TEST(QueueStore, WhatCannotBeReadAsTheQueueIsSetAsideBeforeAChangeReplacesIt) {
    for (foreign::Kind kind : foreign::allKinds) {
        SCOPED_TRACE(foreign::nameOf(kind));
        // Each kind needs an empty queue, because the file of the round before holds a valid list.
        freshQueue();
        const fs::path file = JobQueue::queueURL(JobQueue::directory());
        ASSERT_TRUE(foreign::make(kind, file));
        EXPECT_TRUE(JobQueue::load().empty());
        JobQueue::change([](std::vector<QueueTicket>& tickets) {
            EXPECT_TRUE(tickets.empty());
            tickets.push_back(waiting("A"));
        });
        EXPECT_EQ(ids(JobQueue::load()), (std::vector<std::string>{"A"}));
        const std::vector<fs::path> kept = foreign::keptAt(kind, file);
        ASSERT_EQ(kept.size(), 1U);
        EXPECT_NE(kept[0], file);
        auto log = VantorStore::recentActions(1);
        ASSERT_EQ(log.size(), 1U);
        EXPECT_EQ(log[0].kind, "document_set_aside");
        // freshQueue clears set-aside entries with a plain remove, which cannot delete a directory
        // that has content; remove_all can.
        fs::remove_all(kept[0]);
    }
}

TEST(QueueStore, AChangeThatCannotLockWritesNothingAndSaysSo) {
    freshQueue();
    const fs::path lock = JobQueue::lockURL(JobQueue::directory());
    fs::remove(lock);
    fs::create_directory(lock);  // a lock file that cannot be opened
    EXPECT_THROW(JobQueue::change([](std::vector<QueueTicket>& t) { t.push_back(waiting("A")); }), QueueError);
    EXPECT_FALSE(fs::exists(JobQueue::queueURL(JobQueue::directory())));
    // freshQueue does not clear the lock path, so the directory has to be taken away here.
    fs::remove(lock);
}

// The inner remove sees the list the outer change is editing and marks A as cancelled there
// without erasing it. Were it to load and save a list of its own, either C or the mark would be
// lost when the outer change is written.
TEST(QueueStore, AChangeFromInsideAChangeWorksOnTheSameList) {
    freshQueue();
    storeTickets({waiting("A"), waiting("B")});
    JobQueue::change([](std::vector<QueueTicket>& tickets) {
        tickets.push_back(waiting("C"));
        JobQueue::remove("A");  // would wait for its own lock if it took it again
        EXPECT_TRUE(tickets[0].cancelled);
    });
    auto stored = JobQueue::load();
    EXPECT_EQ(ids(stored), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(stored[0].cancelled);
}

TEST(QueueStore, AJoinThatCannotBeWrittenFails) {
    freshQueue();
    const fs::path file = JobQueue::queueURL(JobQueue::directory());
    // With no file size allowed, every write fails, even root's.
    EXPECT_EQ(runInChild([] {
                  ::signal(SIGXFSZ, SIG_IGN);
                  // Going over RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default.
                  // With the signal ignored the write returns an error instead, and join can
                  // report it. The limit is set in a child because it would otherwise break the
                  // later writes of the test process.
                  const rlimit nothing{0, 0};
                  ::setrlimit(RLIMIT_FSIZE, &nothing);
                  try {
                      JobQueue::join(static_cast<std::int32_t>(::getpid()), std::nullopt, "build", "/w", false, true,
                                     std::nullopt, false, std::nullopt, false, at(base));
                  } catch (const QueueError&) {
                      return 0;
                  }
                  // Reached when join returned normally, which would mean that the failed write
                  // went unreported.
                  return 1;
              }),
              0);
    EXPECT_FALSE(fs::exists(file));
    // Other operations keep their quiet failure.
    EXPECT_NO_THROW(JobQueue::runNow("none"));
}

// An offer last seen an hour ago still comes back, so loading does not filter at that age and
// callers have to look at `seen` themselves.
TEST(QueueStore, RunnerOffersAreStoredAsGiven) {
    freshQueue();
    EXPECT_TRUE(JobQueue::loadRunners(at(base)).empty());
    RunnerOffer old;
    old.id = "m1";
    old.name = "Studio";
    old.seen = at(base - 3600);
    JobQueue::saveRunners({old});
    EXPECT_EQ(JobQueue::loadRunners(at(base)), (std::vector<RunnerOffer>{old}));
}

// A spawned process inherits descriptors that are not marked close-on-exec. If the lock's
// descriptor were among them, the lock could stay held for as long as the job runs, so it is tried
// while the 30-second sleep is still going.
TEST(QueueStore, AJobStartedDuringAChangeDoesNotKeepTheLock) {
    freshQueue();
    pid_t job = 0;
    JobQueue::change([&](std::vector<QueueTicket>&) {
        // posix_spawn takes pointers to mutable characters, which string literals do not convert
        // to, hence the arrays.
        char program[] = "/bin/sleep";
        char seconds[] = "30";
        char* argv[] = {program, seconds, nullptr};
        ASSERT_EQ(::posix_spawn(&job, program, nullptr, nullptr, argv, environ), 0);
    });
    EXPECT_TRUE(Files::FileLock::tryAcquire(JobQueue::lockURL(JobQueue::directory())).has_value());
    ::kill(job, SIGKILL);
    ::waitpid(job, nullptr, 0);
}

}  // namespace queueStoreTest
