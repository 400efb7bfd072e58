/*
 * Exercises the list of guest jobs kept as JSON in a folder: reading it, changing it, pausing jobs
 * and finding the processes still held. Most tests write records through add or as raw text, apply
 * a change and read the result back through all, load, pids or heldPids. Reads leave the stored
 * text alone, while changes may drop ended jobs, set a damaged document aside or remove an empty
 * one. Liveness matters throughout, so the tests use their own pid, pid 1, sleeping children and a
 * reaped child. Start times tell a paused process from a later one with the same pid; a fake probe
 * supplies them where fixed values are needed.
 */
#include "ChildProcess.hpp"
#include "TestFolder.hpp"

#include "Platform/Files.hpp"
#include "VantorCore/Queue/GuestJobs.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <unistd.h>

namespace guestJobsTest {
namespace {

namespace fs = std::filesystem;
using Pids = std::vector<std::int32_t>;

// The test's own process serves as a job that is certainly alive; pid 1 serves as a second one.
const std::int32_t me = static_cast<std::int32_t>(::getpid());

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// A pid that no process holds any more: a child that has ended and been reaped.
std::int32_t endedPid() {
    ChildGuard pid = startChild([] { return 0; });
    // Without this wait the ended child would remain a zombie and still hold its pid.
    waitChild(pid);
    return static_cast<std::int32_t>(pid);
}

// Leaves the repository key and the pause members unset, so comparing a loaded job with made(...)
// also proves that no pause data is left.
GuestJob made(std::int32_t pid, const std::string& label = "build") {
    GuestJob j;
    j.pid = pid;
    j.host = "Studio";
    j.label = label;
    j.started = at(1765853641.5);
    return j;
}

// Keeps the order of the list, which the tests on appending and replacing rely on.
Pids rootsOf(const std::vector<GuestJob>& jobs) {
    Pids roots;
    for (const GuestJob& j : jobs) roots.push_back(j.pid);
    return roots;
}

// Child processes that do nothing until the fixture ends them, so their pids stay live.
class Sleepers {
public:
    explicit Sleepers(int count) {
        for (int i = 0; i < count; ++i) {
            pids_.push_back(startChild([] {
                // pause returns once a signal handler has run, so the loop keeps the child from
                // ending early.
                for (;;) ::pause();
                return 0;
            }));
        }
    }
    // Each child is killed and then reaped, so no sleeper or zombie outlives the test.
    ~Sleepers() {
        for (pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            waitChild(pid);
        }
    }
    // A copy would signal and reap the same pids a second time, when they might belong to other
    // processes.
    Sleepers(const Sleepers&) = delete;
    Sleepers& operator=(const Sleepers&) = delete;
    std::int32_t operator[](std::size_t i) const { return static_cast<std::int32_t>(pids_[i]); }

private:
    std::vector<pid_t> pids_;
};

// A start-time probe with fixed answers that counts how often each pid is asked.
struct FakeStarts {
    std::map<std::int32_t, std::uint64_t> answers;
    std::map<std::int32_t, int> asked;
    // The returned function points back to this object, so the object must outlive the call that
    // uses it. A temporary passed as FakeStarts{}.probe() lives until the end of that full
    // expression, which is enough here.
    GuestJobs::StartTime probe() {
        return [this](std::int32_t pid) {
            ++asked[pid];
            auto found = answers.find(pid);
            // An unknown pid gets 0, the same answer startTicks gives for a process that has
            // ended.
            return found == answers.end() ? std::uint64_t{0} : found->second;
        };
    }
};

std::vector<fs::path> setAsideFiles(const TestFolder& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        // A damaged document is kept under this prefix with a varying ending, so the tests search
        // for it and can't name it exactly.
        if (entry.path().filename().string().starts_with("guest-jobs.json.bad-")) found.push_back(entry.path());
    }
    return found;
}

// Writes one record by hand, so tests can store what add would not. The extra text goes in before
// the closing brace and must begin with a comma.
std::string job(long pid, const std::string& extra = "") {
    return R"({"pid":)" + std::to_string(pid) + R"(,"host":"Studio","label":"build","started":1765853641.5)" + extra +
           "}";
}

TEST(GuestJobs, PidsOfTheLiveJobs) {
    TestFolder folder;
    EXPECT_EQ(GuestJobs::url(folder.path()), folder.path() / "guest-jobs.json");
    EXPECT_TRUE(GuestJobs::pids(folder.path()).empty());

    const std::int32_t gone = endedPid();
    // Six records leave two pids: the ended child, 0 and -3 are dropped, and the test's own pid
    // counts once though listed twice. The unknown member "extra" does not spoil the record for
    // pid 1.
    ASSERT_TRUE(Files::writeAtomically(
        GuestJobs::url(folder.path()),
        "[" + job(me) + "," + job(gone) + "," + job(0) + "," + job(-3) + "," +
            job(1, R"(,"repoKey":"k","paused":[5,6],"pausedSince":1765853650,"pausedReason":"heat","pausedStarts":[1,0],"extra":true)") +
            "," + job(me) + "]"));
    EXPECT_EQ(GuestJobs::pids(folder.path()), (std::set<std::int32_t>{1, static_cast<std::int32_t>(me)}));
}

TEST(GuestJobs, AFileThatDoesNotDecodeWholeHasNoPids) {
    TestFolder folder;
    // One bad record costs the whole list: the fourth text has a good job beside one without a
    // label, and neither is returned. The others cover a wrong outer type, a cut-off array, an
    // instant written as text, a negative start and a pid given as a string.
    const std::string damaged[] = {
        "",
        "{}",
        "[" + job(me),
        "[" + job(me) + R"(,{"pid":)" + std::to_string(me) + R"(,"host":"Studio","started":1}])",  // no label
        R"([{"pid":)" + std::to_string(me) + R"(,"host":"S","label":"l","started":"2025-12-16T02:54:01Z"}])",
        "[" + job(me, R"(,"pausedStarts":[-1])") + "]",
        "[" + job(me, R"(,"paused":["5"])") + "]",
    };
    for (const std::string& text : damaged) {
        ASSERT_TRUE(Files::writeAtomically(GuestJobs::url(folder.path()), text));
        EXPECT_TRUE(GuestJobs::pids(folder.path()).empty()) << text;
        EXPECT_TRUE(GuestJobs::all(folder.path()).empty()) << text;
        // Setting a damaged document aside is left to changes, so a mere reader must not touch it.
        EXPECT_EQ(Files::read(GuestJobs::url(folder.path())), text) << "reading changes nothing";
    }
    EXPECT_TRUE(setAsideFiles(folder).empty());
}

TEST(GuestJobs, RecordRoundTripsInTheQueueForm) {
    GuestJob j;
    j.pid = 42;
    j.host = "Studio";
    j.label = "build";
    j.started = Clock::fromSecondsSince1970(1765853641.5);
    auto bare = Json::toJson(j, Json::Form::queue);
    ASSERT_TRUE(bare);
    // Unset optionals leave no key behind, and the keys are in alphabetical order.
    EXPECT_EQ(*bare, R"({"host":"Studio","label":"build","pid":42,"started":1765853641.5})");
    j.repoKey = "repo";
    j.paused = std::vector<std::int32_t>{5, 6};
    j.pausedSince = Clock::fromSecondsSince1970(1765853650.25);
    j.pausedReason = "owner";
    // The largest 64-bit value fits neither a signed integer nor a double exactly, so it shows
    // that starts are kept as unsigned integers.
    j.pausedStarts = std::vector<std::uint64_t>{18446744073709551615ull, 0};
    auto text = Json::toJson(j, Json::Form::queue);
    ASSERT_TRUE(text);
    EXPECT_EQ(Json::fromJson<GuestJob>(*text, Json::Form::queue), j);
}

TEST(GuestJobs, EndedJobsAreSeenOnlyByAllUntilTheNextChange) {
    TestFolder folder;
    const fs::path dir = folder.path();
    const std::int32_t gone = endedPid();
    // The ended job has a held pid of its own, 7, which must not show up among the held pids
    // below.
    const std::string text = "[" + job(gone, R"(,"paused":[7],"pausedStarts":[9])") + "," +
                             job(me, R"(,"paused":[5,6],"pausedStarts":[1,2])") + "," + job(1) + "]";
    ASSERT_TRUE(Files::writeAtomically(GuestJobs::url(dir), text));

    // all returns the ended job too, while load, pids and heldPids leave it out.
    EXPECT_EQ(rootsOf(GuestJobs::all(dir)), (Pids{gone, me, 1}));
    EXPECT_EQ(rootsOf(GuestJobs::load(dir)), (Pids{me, 1}));
    EXPECT_EQ(GuestJobs::pids(dir), (std::set<std::int32_t>{me, 1}));
    EXPECT_EQ(GuestJobs::heldPids(dir), (std::set<std::int32_t>{5, 6}));
    EXPECT_EQ(Files::read(GuestJobs::url(dir)), text);

    // Removing a set that does not name the ended job keeps it; other changes drop it.
    GuestJobs::remove(std::set<std::int32_t>{1}, dir);
    EXPECT_EQ(rootsOf(GuestJobs::all(dir)), (Pids{gone, me}));
    // No record has this pid, so no job is paused or resumed, yet saving the list drops the ended
    // job.
    GuestJobs::setPaused(12345678, std::nullopt, std::nullopt, at(0), FakeStarts{}.probe(), dir);
    EXPECT_EQ(rootsOf(GuestJobs::all(dir)), (Pids{me}));
    EXPECT_EQ(GuestJobs::all(dir)[0].paused, (Pids{5, 6})) << "a pause of another pid changes no entry";
}

TEST(GuestJobs, AddAppendsAndTheSamePidReplacesAtTheEnd) {
    TestFolder folder;
    // Neither folder exists yet, so the first add has to create both.
    const fs::path dir = folder.path() / "made" / "here";
    GuestJob first = made(me);
    first.repoKey = "repo";
    GuestJobs::add(first, dir);
    GuestJobs::add(made(1, "test"), dir);
    EXPECT_EQ(GuestJobs::all(dir), (std::vector<GuestJob>{first, made(1, "test")}));

    // The new record replaces the old one whole: the repository key set on the first is gone
    // afterwards, and the job moves behind pid 1.
    GuestJob again = made(me, "again");
    again.started = at(1765853700.25);
    GuestJobs::add(again, dir);
    EXPECT_EQ(GuestJobs::all(dir), (std::vector<GuestJob>{made(1, "test"), again}));
    // Instants are numbers of seconds since 1970.
    auto text = Files::read(GuestJobs::url(dir));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(R"("started":1765853700.25)"), std::string::npos) << *text;
}

TEST(GuestJobs, TheFileIsRemovedWhenTheListBecomesEmpty) {
    TestFolder folder;
    const fs::path dir = folder.path();
    const fs::path file = GuestJobs::url(dir);

    GuestJobs::add(made(me), dir);
    ASSERT_TRUE(Files::exists(file));
    GuestJobs::remove(me, dir);
    EXPECT_FALSE(Files::exists(file));
    EXPECT_TRUE(GuestJobs::load(dir).empty());

    const std::int32_t gone = endedPid();
    GuestJobs::add(made(gone), dir);
    GuestJobs::add(made(me), dir);
    // Naming the ended job as well is what empties the list here, because removing a set keeps
    // ended jobs it does not name.
    GuestJobs::remove(std::set<std::int32_t>{me, gone}, dir);
    EXPECT_FALSE(Files::exists(file));

    // Only ended jobs left: any change that saves the live jobs removes the file.
    ASSERT_TRUE(Files::writeAtomically(file, "[" + job(gone) + "]"));
    // The test's pid is not in the list; what empties it is the dropping of the ended job on
    // saving.
    GuestJobs::remove(me, dir);
    EXPECT_FALSE(Files::exists(file));
    ASSERT_TRUE(Files::writeAtomically(file, "[" + job(gone) + "]"));
    // Pausing a pid without a record must not create one, or the document would remain.
    GuestJobs::setPaused(me, Pids{5}, "heat", at(0), FakeStarts{}.probe(), dir);
    EXPECT_FALSE(Files::exists(file));
}

TEST(GuestJobs, APauseRecordsStartsOnceAndAResumeClearsIt) {
    TestFolder folder;
    const fs::path dir = folder.path();
    // The order of these two adds makes the job to be paused the last one, which back() relies on
    // below.
    GuestJobs::add(made(1), dir);
    GuestJobs::add(made(me), dir);

    FakeStarts starts{{{10, 100}, {11, 110}, {12, 120}}, {}};
    GuestJobs::setPaused(me, Pids{10, 11}, "heat", at(1000.5), starts.probe(), dir);
    GuestJob paused = GuestJobs::load(dir).back();
    EXPECT_EQ(paused.paused, (Pids{10, 11}));
    EXPECT_EQ(paused.pausedStarts, (std::vector<std::uint64_t>{100, 110}));
    EXPECT_EQ(paused.pausedSince, at(1000.5));
    EXPECT_EQ(paused.pausedReason, "heat");
    EXPECT_EQ(GuestJobs::load(dir).front(), made(1)) << "only the named job is paused";
    EXPECT_EQ(GuestJobs::heldPids(dir), (std::set<std::int32_t>{10, 11}));

    // The set grows: the first instant and the recorded starts stay, even when the pid
    // has been reused since; only the new pid is probed.
    starts.answers = {{10, 999}, {11, 999}, {12, 120}};
    starts.asked.clear();
    GuestJobs::setPaused(me, Pids{11, 12, 10}, std::nullopt, at(2000), starts.probe(), dir);
    paused = GuestJobs::load(dir).back();
    EXPECT_EQ(paused.paused, (Pids{11, 12, 10}));
    // Starts follow their pids and not their positions: the new order 11, 12, 10 gives 110, 120,
    // 100.
    EXPECT_EQ(paused.pausedStarts, (std::vector<std::uint64_t>{110, 120, 100}));
    EXPECT_EQ(paused.pausedSince, at(1000.5));
    // Unlike the first instant, the reason is replaced with each call, even by none.
    EXPECT_EQ(paused.pausedReason, std::nullopt);
    EXPECT_EQ(starts.asked, (std::map<std::int32_t, int>{{12, 1}}));

    // An empty list and an absent list both resume.
    for (const std::optional<Pids>& resume : {std::optional<Pids>{Pids{}}, std::optional<Pids>{}}) {
        // Pauses again first, so each of the two ways to resume has something to clear.
        GuestJobs::setPaused(me, Pids{10}, "owner", at(3000), starts.probe(), dir);
        GuestJobs::setPaused(me, resume, "owner", at(3001), starts.probe(), dir);
        // Equality with a plain record shows that the reason passed to the resume is not stored.
        EXPECT_EQ(GuestJobs::load(dir).back(), made(me));
        EXPECT_TRUE(GuestJobs::heldPids(dir).empty());
    }
}

TEST(GuestJobs, APauseTakesTheFirstRecordedStartOfADoubledPid) {
    TestFolder folder;
    // Pairing by position gives 10 the starts 1 and 2, and the first one counts. The job is
    // already paused since 5, so the instant 9 passed below must not replace it.
    ASSERT_TRUE(Files::writeAtomically(GuestJobs::url(folder.path()),
                                       "[" + job(me, R"(,"paused":[10,10,11],"pausedStarts":[1,2],"pausedSince":5)") +
                                           "]"));
    FakeStarts starts{{{11, 7}}, {}};
    GuestJobs::setPaused(me, Pids{10, 11}, "heat", at(9), starts.probe(), folder.path());
    GuestJob job = GuestJobs::load(folder.path()).at(0);
    // 11 had no start beside it (the shorter list ends first), so it is probed.
    EXPECT_EQ(job.pausedStarts, (std::vector<std::uint64_t>{1, 7}));
    EXPECT_EQ(job.pausedSince, at(5));
}

TEST(GuestJobs, StillHeldTakesOnlyTheSameProcesses) {
    auto jobWith = [](std::optional<Pids> paused, std::optional<std::vector<std::uint64_t>> starts) {
        GuestJob j = made(me);
        j.paused = std::move(paused);
        j.pausedStarts = std::move(starts);
        return j;
    };
    // The probe knows each pid below, so a pid is left out because of its number or its recorded
    // start and not for lack of an answer.
    FakeStarts now{{{0, 5}, {1, 5}, {2, 5}, {30, 0}, {31, 7}, {32, 9}, {40, 4}, {41, 4}, {50, 3}}, {}};
    const std::vector<GuestJob> jobs = {
        jobWith(Pids{0, 1, 2, 30, 31, 32}, std::vector<std::uint64_t>{5, 5, 5, 0, 7, 8}),
        jobWith(std::nullopt, std::nullopt),
        jobWith(Pids{50}, std::nullopt),
        jobWith(Pids{41, 40}, std::vector<std::uint64_t>{4}),
    };
    // Pids 0 and 1 are refused although their starts match. For 30 the recorded start is 0, which
    // proves nothing even against a current 0, and 32 was recorded with 8 but now answers 9, so it
    // is another process. 50 has no recorded starts, and 40 lies beyond the end of its job's
    // shorter list. That leaves 2, 31 and 41, in the order of the jobs.
    EXPECT_EQ(GuestJobs::stillHeld(jobs, now.probe()), (Pids{2, 31, 41}));
    EXPECT_TRUE(GuestJobs::stillHeld({}, now.probe()).empty());
}

TEST(GuestJobs, StillHeldWithRealStartTicks) {
    TestFolder folder;
    const fs::path dir = folder.path();
    ChildGuard stopped = startChild([] {
        for (;;) ::pause();
        return 0;
    });
    const std::int32_t pid = static_cast<std::int32_t>(stopped);
    // Zero would mean no such process, and the comparisons below would then prove nothing.
    ASSERT_NE(GuestJobs::startTicks(pid), 0u);
    GuestJobs::add(made(me), dir);
    GuestJobs::setPaused(me, Pids{pid}, "owner", at(1), GuestJobs::startTicks, dir);
    EXPECT_EQ(GuestJobs::all(dir).at(0).pausedStarts, (std::vector<std::uint64_t>{GuestJobs::startTicks(pid)}));
    // Without a probe argument the real start times are used.
    EXPECT_EQ(GuestJobs::stillHeld(GuestJobs::all(dir)), (Pids{pid}));

    ::kill(stopped, SIGKILL);
    waitChild(stopped);
    EXPECT_EQ(GuestJobs::startTicks(pid), 0u);
    // The record still lists the pid as paused, but with the process gone there is nothing left to
    // resume.
    EXPECT_TRUE(GuestJobs::stillHeld(GuestJobs::all(dir)).empty());
}

TEST(GuestJobs, TreesFollowTheParentTable) {
    using Set = std::set<std::int32_t>;
    struct Case {
        Set roots;
        // Maps each process to its parent, so {102, 101} makes 102 a child of 101.
        JobQueue::ParentTable parents;
        Set tree;
    };
    // The first row follows 102 to 101 to 100 and leaves out 200, whose parent is 1. Roots belong
    // to the result even if the table does not know them, and a process reached from two roots
    // appears once.
    const Case cases[] = {
        {{100}, {{101, 100}, {102, 101}, {200, 1}}, {100, 101, 102}},
        {{}, {{101, 100}, {102, 101}}, {}},
        {{7}, {{101, 100}}, {7}},                                    // a root missing from the table
        {{1}, {{1, 2}, {2, 1}, {3, 2}}, {1, 2, 3}},                  // a loop ends
        {{100, 300}, {{101, 100}, {301, 300}, {302, 301}, {5, 4}}, {100, 101, 300, 301, 302}},
        {{100, 101}, {{101, 100}, {102, 101}}, {100, 101, 102}},     // a root inside another tree
    };
    for (const Case& c : cases) EXPECT_EQ(GuestJobs::trees(c.roots, c.parents), c.tree);
}

TEST(GuestJobs, ADamagedFileIsSetAsideBeforeAChangeReplacesIt) {
    TestFolder folder;
    const fs::path dir = folder.path();
    // The first text is not valid JSON, the second is valid but has an instant as text. Both count
    // as damaged.
    const std::string damaged[] = {
        "[" + job(me),
        R"([{"pid":1,"host":"S","label":"l","started":"2025-12-16T02:54:01Z"}])",
    };
    for (const std::string& text : damaged) {
        // Clears the copy from the previous round, so the single one expected below belongs to
        // this text.
        for (const fs::path& old : setAsideFiles(folder)) fs::remove(old);
        ASSERT_TRUE(Files::writeAtomically(GuestJobs::url(dir), text));
        // The log may already hold entries, so the test compares its growth and not its total
        // size.
        const auto logged = VantorStore::recentActions(1 << 20).size();
        GuestJobs::add(made(me), dir);
        EXPECT_EQ(GuestJobs::all(dir), (std::vector<GuestJob>{made(me)}));
        auto aside = setAsideFiles(folder);
        ASSERT_EQ(aside.size(), 1u) << text;
        EXPECT_EQ(Files::read(aside[0]), text);
        auto log = VantorStore::recentActions(1 << 20);
        ASSERT_EQ(log.size(), logged + 1);
        // The newest entry comes first.
        EXPECT_EQ(log[0].kind, "document_set_aside");
        EXPECT_EQ(log[0].name, "guest-jobs.json");
    }
}

// Several processes read, change and save the same list at once. If two of these steps overlapped,
// the later save would overwrite the other's job, and the final sets would lack a pid.
TEST(GuestJobs, ChangesFromSeveralProcessesLoseNoEntry) {
    TestFolder folder;
    const fs::path dir = folder.path();
    constexpr int writers = 3, perWriter = 12;
    // Each job needs a live process of its own, since a change by one writer drops the ended jobs
    // of the others.
    Sleepers live(writers * perWriter);
    std::vector<ChildGuard> children;
    for (int w = 0; w < writers; ++w) {
        children.push_back(startChild([&, w] {
            for (int i = 0; i < perWriter; ++i) {
                // Gives each writer its own block: writer 1 takes indexes 12 to 23, so no two
                // writers replace each other's records.
                const std::int32_t pid = live[static_cast<std::size_t>(w * perWriter + i)];
                GuestJobs::add(made(pid), dir);
                // The job holds its own pid, so one expected set serves for both checks at the
                // end, and a lost pause shows as well as a lost add.
                GuestJobs::setPaused(pid, Pids{pid}, "heat", at(i), FakeStarts{}.probe(), dir);
            }
            return 0;
        }));
    }
    // The list is complete only once the writers have ended, and a nonzero result would reveal one
    // that failed.
    for (pid_t child : children) EXPECT_EQ(waitChild(child), 0);
    std::set<std::int32_t> expected;
    for (int i = 0; i < writers * perWriter; ++i) expected.insert(live[static_cast<std::size_t>(i)]);
    EXPECT_EQ(GuestJobs::pids(dir), expected);
    EXPECT_EQ(GuestJobs::heldPids(dir), expected);
}

}  // namespace

}  // namespace guestJobsTest
