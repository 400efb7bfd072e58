/*
 * Checks the reading side of JobQueue: whether a process counts as alive, and which tickets
 * JobQueue::current returns from a folder's queue file, and in what order. The tests write the
 * JSON by hand and pass in a fixed time, so age and lease limits can be hit exactly. Holders are
 * mostly real pids, because whether a holder lives is asked of the running system.
 */
#include "ChildProcess.hpp"
#include "TestFolder.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Queue/JobQueue.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

namespace jobQueueReadTest {
namespace {

// The same instant as the dates written as text further down, so those tickets are turned down for
// their form and not for their age.
constexpr double now = 1'800'000'000.0;

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// One ticket as JSON: `extra` is added to the required members.
std::string ticket(const std::string& id, long holder, const char* state, double created, double seen,
                   const std::string& extra = "") {
    // `extra` is spliced in right after a number, so it must begin with its own comma. Nothing is
    // escaped. std::to_string keeps six decimals, enough for the half seconds used below.
    return R"({"id":")" + id + R"(","holder":)" + std::to_string(holder) + R"(,"label":"build","folder":"/w",)" +
           R"("state":")" + state + R"(","created":)" + std::to_string(created) + R"(,"forced":false,)" +
           R"("cancelled":false,"seen":)" + std::to_string(seen) + extra + "}";
}

std::vector<std::string> ids(const std::vector<QueueTicket>& tickets) {
    std::vector<std::string> out;
    for (const auto& t : tickets) out.push_back(t.id);
    return out;
}

// Returns void because ASSERT_TRUE needs that. A failed write marks the test as failed but leaves
// only this helper, not the calling test.
void writeQueue(const TestFolder& folder, const std::string& text) {
    ASSERT_TRUE(Files::writeAtomically(JobQueue::queueURL(folder.path()), text));
}

TEST(JobQueueRead, ProcessAlive) {
    EXPECT_TRUE(JobQueue::processAlive(static_cast<std::int32_t>(::getpid())));
    // For kill(), 0 and -1 address a group or every process, so a probe with them could succeed
    // without naming one process. Neither may count as alive.
    EXPECT_FALSE(JobQueue::processAlive(0));
    EXPECT_FALSE(JobQueue::processAlive(-1));
    EXPECT_FALSE(JobQueue::processAlive(static_cast<std::int32_t>(reapedPid())));
    // Process 1 always exists; a caller that may not signal it still counts it as alive.
    EXPECT_TRUE(JobQueue::processAlive(1));
    if (::geteuid() == 0) {
        // As root every signal is allowed: check the refusal from an unprivileged child.
        const std::int32_t parent = static_cast<std::int32_t>(::getpid());
        EXPECT_EQ(runInChild([parent] {
                      // The group goes first: after setuid the process would no longer be allowed
                      // to change it.
                      if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
                      // Makes sure the signal really is refused with EPERM, as otherwise the next
                      // line would not test that case. Results 2 and 3 mean the setup failed, 1
                      // that processAlive gave the wrong answer.
                      if (::kill(parent, 0) == 0 || errno != EPERM) return 3;
                      return JobQueue::processAlive(parent) ? 0 : 1;
                  }),
                  0);
    }
}

TEST(JobQueueRead, MissingDamagedOrForeignFilesReadAsEmpty) {
    TestFolder folder;
    const long me = ::getpid();
    EXPECT_TRUE(JobQueue::current(at(now), folder.path()).empty());

    // The ticket in the cut-off array would be live if the text were complete, so an empty result
    // shows that nothing is salvaged from broken JSON. The fourth text is valid JSON, but an
    // object where an array is needed.
    const std::string damaged[] = {
        "",
        "not json",
        "[" + ticket("A", me, "waiting", now, now),  // cut short
        R"({"id":"A"})",
        // Dates written as text (the store's form) do not read.
        R"([{"id":"A","holder":)" + std::to_string(me) +
            R"(,"label":"b","folder":"","state":"waiting","created":"2027-01-15T08:00:00Z","forced":false,"cancelled":false,"seen":"2027-01-15T08:00:00Z"}])",
    };
    for (const std::string& text : damaged) {
        writeQueue(folder, text);
        EXPECT_TRUE(JobQueue::current(at(now), folder.path()).empty()) << text;
    }
    writeQueue(folder, "[]");
    EXPECT_TRUE(JobQueue::current(at(now), folder.path()).empty());
}

TEST(JobQueueRead, ATicketThatDoesNotDecodeLeavesTheOthersStanding) {
    TestFolder folder;
    const long me = ::getpid();
    // B has an unknown state, C an unknown remoteState, and 17 is no object; each is dropped
    // alone. A was created two seconds before D and so comes first.
    writeQueue(folder, "[" + ticket("A", me, "waiting", now - 2, now) + "," + ticket("B", me, "paused", now, now) + "," +
                           ticket("C", me, "waiting", now - 1, now, R"(,"remoteState":"flying")") + ",17," +
                           ticket("D", me, "waiting", now, now) + "]");
    EXPECT_EQ(ids(JobQueue::current(at(now), folder.path())), (std::vector<std::string>{"A", "D"}));
}

TEST(JobQueueRead, KeepsOnlyLiveTicketsAndLeavesTheFileAsItIs) {
    TestFolder folder;
    const long me = ::getpid();
    // A pid without a process behind it, so the ticket falls for its holder although it was seen
    // just now.
    const long gone = reapedPid();
    const std::string text =
        "[" + ticket("seen-600", me, "waiting", now - 900, now - 600) + "," +
        ticket("seen-600.5", me, "waiting", now - 900, now - 600.5) + "," +
        ticket("seen-later", me, "waiting", now - 900, now + 30) + "," +
        ticket("holder-gone", gone, "waiting", now - 900, now) + "," +
        ticket("holder-0", 0, "running", now - 900, now) + "," +
        ticket("holder-negative", -5, "waiting", now - 900, now) + "," +
        ticket("no-lease", me, "running", now - 800, now - 5000) + "," +
        ticket("lease-now", me, "running", now - 700, now - 5000, ",\"leaseUntil\":" + std::to_string(now)) + "," +
        ticket("lease-past", me, "running", now - 600, now, ",\"leaseUntil\":" + std::to_string(now - 1)) + "," +
        ticket("other-user", 1, "running", now - 500, now) + "]";
    writeQueue(folder, text);

    auto live = JobQueue::current(at(now), folder.path());
    // A waiting ticket last seen 600 s ago stays and one at 600.5 s goes; a time in the future is
    // accepted. Running tickets are not held to that limit: "no-lease" was seen 5000 s ago. A
    // lease that ends exactly now still holds, while one that ended a second ago drops its ticket
    // even though it was just seen. The two waiting tickets share a creation time, so their ids
    // order them.
    EXPECT_EQ(ids(live), (std::vector<std::string>{"no-lease", "lease-now", "other-user", "seen-600", "seen-later"}));
    // Reading must not write the file back without the dead tickets.
    EXPECT_EQ(Files::read(JobQueue::queueURL(folder.path())), text);
}

TEST(JobQueueRead, ReturnsTicketsInQueueOrder) {
    TestFolder folder;
    const long me = ::getpid();
    // Running tickets first by creation (rank plays no part), then waiting ones by rank
    // or else creation, ties by id.
    writeQueue(folder, "[" + ticket("w-late", me, "waiting", now - 10, now) + "," +
                           ticket("w-ranked-first", me, "waiting", now - 5, now, R"(,"rank":-1.5)") + "," +
                           ticket("r-young", me, "running", now - 20, now, R"(,"rank":-100)") + "," +
                           ticket("w-tie-b", me, "waiting", now - 50, now) + "," +
                           ticket("w-tie-a", me, "waiting", now - 50, now) + "," +
                           ticket("w-ranked-tie", me, "waiting", now - 1, now, ",\"rank\":" + std::to_string(now - 50)) + "," +
                           ticket("r-old", me, "running", now - 300, now) + "," +
                           ticket("w-huge-rank", me, "waiting", now - 500, now, R"(,"rank":1e308)") + "]");
    auto live = JobQueue::current(at(now), folder.path());
    EXPECT_EQ(ids(live), (std::vector<std::string>{"r-old", "r-young", "w-ranked-first", "w-ranked-tie", "w-tie-a",
                                                    "w-tie-b", "w-late", "w-huge-rank"}));
    // Stops the test here when nothing was read, since front() on an empty vector is undefined.
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(live.front().state, QueueTicket::State::running);
    EXPECT_EQ(live.front().label, "build");
}

}  // namespace

}  // namespace jobQueueReadTest
