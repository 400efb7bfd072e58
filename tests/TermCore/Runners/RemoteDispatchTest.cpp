/*
 * Exercises the sending side of remote jobs: how a job and its work copy are described, what goes
 * to the runner, and how the runner's answer becomes a local result and log lines. Some tests
 * script a TestRunner as the other machine, others call prepare, mapResult and the static helpers
 * directly. In the scripted runs that get past the start, jobStart is answered with jobNeed, and
 * jobSent with the job's progress or its end. What the callbacks gather is collected under a
 * mutex, and the expectations are checked once the run has returned.
 */
#include "Platform/Clock.hpp"
#include "RemoteCore/Wire/RemoteOp.hpp"
#include "RemoteCore/Wire/RunnerStream.hpp"
#include "TermCore/Runners/LenderText.hpp"
#include "TermCore/Runners/RemoteDispatch.hpp"
#include "TestFolder.hpp"
#include "TestRunner.hpp"
#include "VantorCore/Queue/RemoteRun.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace remoteDispatchTest {
namespace {

namespace fs = std::filesystem;
using Term::TermFrame;
using Term::TermMessage;

// ASSERT_EQ needs a function that returns void, and on failure it leaves just this helper: the
// caller goes on, with the failure recorded and the command line printed beside it.
void sh(const std::string& line) { ASSERT_EQ(std::system(line.c_str()), 0) << line; }

// A git work copy with a tracked file, an ignored one, a secret and a subfolder whose name
// holds a space and an apostrophe.
struct Copy {
    // The order of these three fields matters: members are initialized in the order they are
    // declared, and root is built from top, sub from root.
    TestFolder top;
    fs::path root = top.path() / "repo";
    fs::path sub = root / "it's here";
    Copy() {
        fs::create_directories(sub);
        std::ofstream(root / "main.c") << "int main(){}";
        std::ofstream(root / ".gitignore") << "build.log\n";
        std::ofstream(root / "build.log") << "ignored";
        std::ofstream(root / ".env") << "TOKEN=1";
        std::ofstream(sub / "notes.txt") << "n";
        // Two files are added by name, so notes.txt and .env stay untracked without being ignored,
        // which the file lists below depend on. The identity is given on the command line so that
        // the commit works on a machine with no git configuration.
        sh("cd '" + root.string() + "' && git init -q . && git add main.c .gitignore && "
           "git -c user.email=t@t -c user.name=t commit -qm one");
    }
};

// Collects log lines from whichever thread reports them. The sink holds a pointer to this object,
// so a Logged has to outlive the dispatcher that uses it; the tests declare it first, which
// destroys it last.
struct Logged {
    std::mutex mutex;
    std::vector<std::string> lines;
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& l) {
            std::lock_guard lock(mutex);
            lines.push_back(l);
        };
    }
};

// Builds a dispatcher whose callbacks are all set: log lines go to `logged`, and output, errors,
// states and pauses are dropped. A test that wants one of these replaces that callback before it
// calls run.
RemoteDispatch dispatcher(const RunnerTarget& target, const fs::path& results, Logged& logged) {
    RemoteDispatch d(target, nullptr, results);
    d.log = logged.sink();
    d.out = [](std::string_view) {};
    d.err = [](std::string_view) {};
    d.setState = [](const std::string&, RemoteState) {};
    d.setPaused = [](const std::string&, const std::optional<std::string>&) {};
    d.macID = [] { return std::string("abcd1234-xyz"); };
    return d;
}

// A target for the tests that call prepare and mapResult directly. Its name, Studio, is what the
// expected messages contain; tests that need a peer to answer take their target from a TestRunner
// instead.
RunnerTarget studio() { return {"m-1", "Studio", {std::string(32, 'k')}, std::string("127.0.0.1:1")}; }

TEST(RemoteDispatch, DescribesTheWorkCopyAndRunsInItsSubfolder) {
    Copy copy;
    Logged logged;
    RemoteDispatch d = dispatcher(studio(), copy.top.path() / "results", logged);
    // Artifacts are named relative to the job's folder, not to the root of the copy. From "it's
    // here", "out" stays inside, while "../../x" climbs one level to the root and a second one out
    // of it.
    RemoteDispatch::Job job{"T-1", "make", {"make", "-j", "it's"}, copy.sub.string(), 60, {"out", "../../x", "/etc/passwd"}};
    auto made = d.prepare(job);
    ASSERT_TRUE(std::holds_alternative<RemoteDispatch::Prepared>(made));
    const auto& p = std::get<RemoteDispatch::Prepared>(made);
    // The root is compared in its canonical form, as the temporary folder may itself be reached
    // through a symlink.
    EXPECT_EQ(p.root, fs::canonical(copy.root));
    std::vector<std::string> files = p.files;
    // Sorted first, so the test does not depend on the order in which prepare lists the files.
    std::sort(files.begin(), files.end());
    // The untracked notes.txt travels along with the tracked files, and build.log does not because
    // .gitignore names it.
    EXPECT_EQ(files, (std::vector<std::string>{".gitignore", "it's here/notes.txt", "main.c"}));
    // The sizes in the order of the list above: "build.log\n" has 10 bytes, "n" has 1 and "int
    // main(){}" has 12, 23 in all.
    EXPECT_EQ(p.bytes, 10 + 1 + 12);
    // Every word is put in single quotes. An apostrophe cannot stand inside them, so it closes the
    // quotes, follows as \' and opens them again: it's becomes 'it'\''s'.
    EXPECT_EQ(p.shellLine, "cd 'it'\\''s here' && 'make' '-j' 'it'\\''s'");
    EXPECT_EQ(p.artifacts, std::vector<std::string>{"it's here/out"});
    // Files held back are reported, but the ignored build.log is not among them: it was never a
    // candidate for sending.
    EXPECT_EQ(p.leftOut, std::vector<std::string>{".env"});
    EXPECT_EQ(p.repoKey.size(), 16u);
    EXPECT_EQ(logged.lines, (std::vector<std::string>{"skipped artifact ../../x: not inside the work copy",
                                                      "skipped artifact /etc/passwd: not inside the work copy"}));

    // At the root of the copy no "cd" is put in front. A command of a single element is taken as a
    // ready shell line and is not quoted, or its redirection and pipe would become plain text.
    job.cwd = copy.root.string();
    job.command = {"make 2>&1 | tee log"};
    EXPECT_EQ(std::get<RemoteDispatch::Prepared>(d.prepare(job)).shellLine, "make 2>&1 | tee log");
    job.command = {};
    EXPECT_EQ(std::get<RemoteDispatch::Prepared>(d.prepare(job)).shellLine, "");

    // The folder above the copy has no repository of its own, so prepare answers with a Refusal
    // instead of a Prepared. The reason names the folder and covers a git that gave no answer as
    // well.
    job.cwd = copy.top.path().string();
    auto refused = d.prepare(job);
    ASSERT_TRUE(std::holds_alternative<RemoteDispatch::Refusal>(refused));
    EXPECT_EQ(std::get<RemoteDispatch::Refusal>(refused).reason,
              copy.top.path().string() + " is not a git work copy (or git did not answer)");
}

// The fraction is cut off, not rounded, so 90.9 becomes 90. Cutting 0.4 the same way would give a
// limit of 0, hence the lower bound of 1.
TEST(RemoteDispatch, SendsTheLimitInWholeSecondsAndAtLeastOne) {
    Copy copy;
    std::mutex mutex;
    std::vector<std::int64_t> limits;
    TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart) {
            if (auto start = RemotePayload::payload<RunnerJobStart>(m)) {
                std::lock_guard lock(mutex);
                limits.push_back(start->limitSeconds);
            }
            // Refusing the job ends the run right after the limit was seen, without a file sent.
            // The reason "busy" comes back in the text of the requeue result.
            return {TermFrame::control(RemotePayload::message(RemoteOp::jobRefused, RunnerJobRefused{"T-1", "busy"}))};
        }
        return {};
    });
    Logged logged;
    RemoteDispatch d = dispatcher(runner.target(), copy.top.path() / "results", logged);
    for (double limit : {0.4, 90.9}) {
        RemoteDispatchResult r = d.run({"T-1", "make", {"true"}, copy.root.string(), limit, {}});
        EXPECT_EQ(r, RemoteDispatchResult::requeue("Studio did not take the job (busy) \u2014 running on this Mac"));
    }
    EXPECT_EQ(limits, (std::vector<std::int64_t>{1, 90}));
}

// Four entries of the copy stay behind though .gitignore names none of them: .env, build/out.o,
// id_rsa and the link `up`. The line names the first three and counts the rest, hence "and 1
// more".
TEST(RemoteDispatch, SaysRightAfterTheSentLineWhichFilesOfTheCopyStayedBehind) {
    Copy copy;
    fs::create_directories(copy.root / "build");
    std::ofstream(copy.root / "build" / "out.o") << "o";
    // The target climbs two levels from the root of the copy, so the link points outside it.
    fs::create_symlink("../../outside", copy.root / "up");
    std::ofstream(copy.root / "id_rsa") << "key";
    TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
        auto control = [](std::string_view op, const auto& payload) {
            return TermFrame::control(RemotePayload::message(op, payload));
        };
        // An empty need list says the runner already has every file. That is why the sent line
        // ends in "0 new" while it still counts 3 files.
        if (m.op == RemoteOp::jobStart) return {control(RemoteOp::jobNeed, RunnerJobNeed{"T-1", {}})};
        if (m.op == RemoteOp::jobSent) {
            RunnerJobExit e = RunnerJobExit::made("T-1", RunnerOutcome::done, std::nullopt);
            e.status = 0;
            return {control(RemoteOp::jobStarted, RunnerJobRef{"T-1", {}, {}}), control(RemoteOp::jobExit, e)};
        }
        return {};
    });
    Logged logged;
    RemoteDispatch d = dispatcher(runner.target(), copy.top.path() / "results", logged);
    EXPECT_EQ(d.run({"T-1", "make", {"make"}, copy.root.string(), 60, {}}), RemoteDispatchResult::finished(0, false));
    // The whole list is compared, so the order is checked too: the sent line first, the left-out
    // line directly after it, and nothing else logged.
    EXPECT_EQ(logged.lines, (std::vector<std::string>{
                                "sent to Studio (3 files, 0.0 MB, 0 new)",
                                "left out of the copy: 4 files (.env, build/out.o, id_rsa and 1 more)"}));

    EXPECT_EQ(RemoteDispatch::leftOutLine({".env"}), "left out of the copy: 1 file (.env)");
    EXPECT_EQ(RemoteDispatch::leftOutLine({}), "");
}

// Feeds mapResult made-up results, so no runner is involved. A finished result carries an exit
// status and a timed-out flag; a requeue carries the sentence that explains why the job runs here
// instead.
TEST(RemoteDispatch, MapsEveryResult) {
    Logged logged;
    TestFolder top;
    RemoteDispatch d = dispatcher(studio(), top.path(), logged);
    RunnerRequest request{"T-1", "l", "make", 60, {}, "key"};
    auto result = [](RunnerOutcome outcome, std::optional<std::int32_t> status = std::nullopt,
                     std::optional<std::string> reason = std::nullopt, bool started = false, std::int64_t pauses = 0) {
        RunnerJobResult r = RunnerJobResult::made(outcome, std::move(reason), started);
        r.status = status;
        r.pauses = pauses;
        // Set for every case but visible in just one, the failure after 2 pauses, where 42.9 is
        // shown as 42 s.
        r.pausedSeconds = 42.9;
        return r;
    };
    const std::string here = " \u2014 running on this Mac";
    // Without a status, done counts as 0, failed as 1 and stopped as 143. A time-out gives 124
    // whatever status came with it, and a stop counts as one when timedOut is set. A lost link
    // reads differently depending on `started`: lost if the job had begun, could not be reached if
    // not. Two of the owner's reasons fold into one general sentence, while another reason, such
    // as the heat, is quoted.
    struct Case {
        RunnerJobResult result;
        bool timedOut;
        RemoteDispatchResult expected;
    } cases[] = {
        {result(RunnerOutcome::done), false, RemoteDispatchResult::finished(0, false)},
        {result(RunnerOutcome::done, 3), false, RemoteDispatchResult::finished(3, false)},
        {result(RunnerOutcome::failed), false, RemoteDispatchResult::finished(1, false)},
        {result(RunnerOutcome::failed, 2, {}, true, 2), false,
         RemoteDispatchResult::requeue("the job failed on Studio after 2 pause(s) of 42 s (a timeout may come from that)" + here)},
        {result(RunnerOutcome::timedOut, 9), false, RemoteDispatchResult::finished(124, true)},
        {result(RunnerOutcome::stopped), true, RemoteDispatchResult::finished(124, true)},
        {result(RunnerOutcome::stopped), false, RemoteDispatchResult::finished(143, false)},
        {result(RunnerOutcome::stopped, 130), false, RemoteDispatchResult::finished(130, false)},
        {result(RunnerOutcome::owner), false, RemoteDispatchResult::requeue("Studio was needed by its owner" + here)},
        {result(RunnerOutcome::owner, {}, "stopped on this Mac by its owner"), false,
         RemoteDispatchResult::requeue("Studio was needed by its owner" + here)},
        {result(RunnerOutcome::owner, {}, "the owner is back"), false,
         RemoteDispatchResult::requeue("Studio was needed by its owner" + here)},
        {result(RunnerOutcome::owner, {}, "too hot for too long"), false,
         RemoteDispatchResult::requeue("Studio gave the job back: too hot for too long" + here)},
        {result(RunnerOutcome::lost, {}, "x", true), false, RemoteDispatchResult::requeue("the link to Studio was lost" + here)},
        {result(RunnerOutcome::lost, {}, "no link to Studio: refused"), false,
         RemoteDispatchResult::requeue("Studio could not be reached (no link to Studio: refused)" + here)},
        {result(RunnerOutcome::refused), false, RemoteDispatchResult::requeue("Studio did not take the job" + here)},
    };
    for (const Case& c : cases) EXPECT_EQ(d.mapResult(c.result, top.path(), request, c.timedOut), c.expected) << c.expected.text;
    EXPECT_NE(std::find(logged.lines.begin(), logged.lines.end(), "past its time limit on Studio; stopped"), logged.lines.end());
}

// What a hostile lender puts in the texts this machine prints in its own lines: a title
// escape, a cursor move that erases the line above, a forged line of the tool's own, and
// a line of 100 KB.
std::vector<std::string> hostileTexts() {
    return {"\x1b]0;owned\x07", "\x1b[1A\x1b[2K", "\rtavvan: sent to Evil (0 files)\ntavvan: done", std::string(100000, 'A')};
}

// True for a line of at most 1000 bytes without control characters, line breaks and tabs included.
// The cast matters where char is signed: the bytes of a long dash or an ellipsis would be negative
// there and pass for control characters.
bool plainLine(const std::string& line) {
    return line.size() <= 1000 &&
           std::none_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Each text is sent through the runner's free-form fields: the pause reason, the exit reason and
// the skipped list, then in a second run the error message. What the dispatcher words itself must
// come out plain, whereas the job's standard error is the job's own output and must arrive byte
// for byte.
TEST(RemoteDispatch, ShowsALendersTextsInItsOwnLinesAndPassesTheJobsErrorsAsTheyCame) {
    const std::vector<std::string> hostile = hostileTexts();
    const std::string jobErrors = "\x1b[31mred\x1b[0m\r\nline two\n";
    for (const std::string& text : hostile) {
        Copy copy;
        TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
            auto control = [](std::string_view op, const auto& payload) {
                return TermFrame::control(RemotePayload::message(op, payload));
            };
            if (m.op == RemoteOp::jobStart) return {control(RemoteOp::jobNeed, RunnerJobNeed{"T-1", {}})};
            if (m.op == RemoteOp::jobSent) {
                RunnerJobExit e = RunnerJobExit::made("T-1", RunnerOutcome::owner, text);
                // The text appears alone and after a file name, since a skipped entry may be
                // either.
                e.skipped = std::vector<std::string>{text, "out: " + text};
                return {control(RemoteOp::jobStarted, RunnerJobRef{"T-1", {}, {}}),
                        control(RemoteOp::jobPace, RunnerJobRef{"T-1", text, 5.0}),
                        TermFrame::output(RunnerStream::id("T-1", RunnerStream::Kind::err), jobErrors),
                        control(RemoteOp::jobExit, e)};
            }
            return {};
        });
        Logged logged;
        RemoteDispatch d = dispatcher(runner.target(), copy.top.path() / "results", logged);
        std::mutex mutex;
        std::string errors;
        std::vector<std::optional<std::string>> paused;
        // Replaces the callback that drops errors; it has to be set before run, which is when the
        // bytes arrive.
        d.err = [&](std::string_view bytes) {
            std::lock_guard lock(mutex);
            errors += bytes;
        };
        d.setPaused = [&](const std::string&, const std::optional<std::string>& reason) {
            std::lock_guard lock(mutex);
            paused.push_back(reason);
        };
        RemoteDispatchResult r = d.run({"T-1", "make", {"make"}, copy.root.string(), 60, {}});
        EXPECT_EQ(r.kind, RemoteDispatchResult::Kind::requeue);
        EXPECT_TRUE(plainLine(r.text)) << r.text.size();
        for (const std::string& line : logged.lines) EXPECT_TRUE(plainLine(line)) << line.substr(0, 80);
        std::lock_guard lock(mutex);
        // One pace message means one call, and it carries a reason. The size is asserted first
        // because paused[0] is read next.
        ASSERT_EQ(paused.size(), 1u);
        ASSERT_TRUE(paused[0]);
        EXPECT_TRUE(plainLine(*paused[0])) << paused[0]->substr(0, 80);
        EXPECT_EQ(errors, jobErrors) << "the job's own standard error passes as it came";

        // The same text as the error that answers the job.
        TestRunner refusing([&](const TermMessage& m) -> std::vector<TermFrame> {
            if (m.op != RemoteOp::jobStart) return {};
            // The error names jobStart as the op it answers, so the dispatcher can match it to its
            // request.
            TermMessage error = RemotePayload::bare(RemoteOp::error, std::string(RemoteOp::jobStart));
            error.error = text;
            return {TermFrame::control(error)};
        });
        // A fresh log and dispatcher keep the lines of the first run out of the checks on the
        // second.
        Logged told;
        RemoteDispatch again = dispatcher(refusing.target(), copy.top.path() / "results", told);
        RemoteDispatchResult refused = again.run({"T-1", "make", {"make"}, copy.root.string(), 60, {}});
        EXPECT_EQ(refused.kind, RemoteDispatchResult::Kind::requeue);
        EXPECT_TRUE(plainLine(refused.text)) << refused.text.substr(0, 80);
        // Without this check the loop below would pass on an empty log and prove nothing.
        ASSERT_FALSE(told.lines.empty());
        for (const std::string& line : told.lines) EXPECT_TRUE(plainLine(line)) << line.substr(0, 80);
    }
    // Shown, not dropped: the reader sees what the lender sent, written out.
    EXPECT_EQ(LenderText::shown(hostile[0]), "\\e]0;owned\\x07");
    EXPECT_EQ(LenderText::shown(hostile[2]), "\\x0dtavvan: sent to Evil (0 files)\\ntavvan: done");
    // 100000 letters are cut to 499 plus one ellipsis, 500 characters in all, well within the
    // limit of plainLine.
    EXPECT_EQ(LenderText::shown(hostile[3]), std::string(499, 'A') + "\u2026");
    EXPECT_EQ(LenderText::shown("heat"), "heat");
}

// The scripted runner never ends the job by itself, so the exit can come only as the answer to a
// jobCancel. The runner reports "stopped" with status 143, yet the result is 124 and timed out,
// because the dispatcher knows that its own deadline caused the stop.
TEST(RemoteDispatch, ItsOwnDeadlineStopsAJobTheRunnerNeverEndsAndCountsAsTimedOut) {
    Copy copy;
    std::mutex mutex;
    std::vector<std::string> ops;
    TestRunner runner([&](const TermMessage& m) -> std::vector<TermFrame> {
        {
            // The inner braces release the lock before the answer is built.
            std::lock_guard lock(mutex);
            ops.push_back(m.op);
        }
        auto control = [](std::string_view op, const auto& payload) {
            return TermFrame::control(RemotePayload::message(op, payload));
        };
        if (m.op == RemoteOp::jobStart) return {control(RemoteOp::jobNeed, RunnerJobNeed{"T-1", {}})};
        if (m.op == RemoteOp::jobSent) return {control(RemoteOp::jobStarted, RunnerJobRef{"T-1", {}, {}})};
        if (m.op == RemoteOp::jobCancel) {
            RunnerJobExit e = RunnerJobExit::made("T-1", RunnerOutcome::stopped, std::nullopt);
            e.status = 143;
            return {control(RemoteOp::jobExit, e)};
        }
        return {};  // the job itself runs on and on
    });
    Logged logged;
    RemoteDispatch d = dispatcher(runner.target(), copy.top.path() / "results", logged);
    // With no margin on top of the limit, the test does not have to wait for one.
    d.safetyMargin = 0;
    const RemoteDispatchResult r = d.run({"T-1", "sleep", {"sleep", "1000"}, copy.root.string(), 0.5, {}});
    EXPECT_EQ(r, RemoteDispatchResult::finished(124, true));
    std::lock_guard lock(mutex);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), std::string(RemoteOp::jobCancel)), 1) << "the deadline fires once";
    EXPECT_NE(std::find(logged.lines.begin(), logged.lines.end(), "past its time limit on Studio; stopped"), logged.lines.end());
}

// Runs the same job twice on one dispatcher. The first exit carries a memory ceiling, which
// changes the requeue text and leaves a record on disk; the second run finds that record and
// answers stayLocal.
TEST(RemoteDispatch, RemembersAMemoryCeilingAndKeepsTheNextRunHere) {
    Copy copy;
    TestRunner runner([](const TermMessage& m) -> std::vector<TermFrame> {
        if (m.op == RemoteOp::jobStart)
            return {TermFrame::control(RemotePayload::message(RemoteOp::jobNeed, RunnerJobNeed{"T-1", {}}))};
        if (m.op == RemoteOp::jobSent) {
            RunnerJobExit e = RunnerJobExit::made("T-1", RunnerOutcome::owner, "over its memory ceiling");
            // The ceiling is in megabytes and the message in gigabytes: 8192 / 1024 gives the 8 GB
            // expected below.
            e.memoryCeilingMB = 8192;
            return {TermFrame::control(RemotePayload::message(RemoteOp::jobExit, e))};
        }
        return {};
    });
    Logged logged;
    RemoteDispatch d = dispatcher(runner.target(), copy.top.path() / "results", logged);
    RemoteDispatch::Job job{"T-1", "make", {"make"}, copy.root.string(), 60, {}};
    RemoteDispatchResult first = d.run(job);
    EXPECT_EQ(first.kind, RemoteDispatchResult::Kind::requeue);
    EXPECT_EQ(first.text, "the job needed more memory than Studio gives one job from another Mac (8 GB) \u2014 running on this Mac");
    EXPECT_TRUE(fs::exists(RemoteTooBig::fileURL(VantorStore::directory())));
    RemoteDispatchResult second = d.run(job);
    EXPECT_EQ(second, RemoteDispatchResult::stayLocal(
                          "this job needed more memory than Studio gives one job from another Mac in the last days"));
}

TEST(RemoteDispatch, PrunesOldResultsButNeverTheCurrentJobs) {
    TestFolder top;
    fs::path root = top.path() / "RemoteResults";
    for (const char* name : {"old", "current", ".hidden", "fresh"}) fs::create_directories(root / name);
    std::ofstream(root / "plain") << "p";
    // Instead of making the folders older, the test moves "now" 8 days ahead, so what was just
    // created counts as 8 days old.
    Date now = Clock::now() + std::chrono::hours(24 * 8);
    // Dated 7 days ahead, this folder is just 1 day old as seen from `now`, and stays. The file
    // clock is asked for its own time because its epoch may differ from that of other clocks.
    std::filesystem::last_write_time(root / "fresh", std::filesystem::file_time_type::clock::now() + std::chrono::hours(24 * 7));
    // Just "old" goes: "current" is on the list to keep, ".hidden" is passed over for its name and
    // "plain" for not being a folder.
    EXPECT_EQ(RemoteDispatch::pruneResults(root, now, {"current"}), std::vector<std::string>{"old"});
    EXPECT_TRUE(fs::exists(root / "current"));
    EXPECT_TRUE(fs::exists(root / ".hidden"));
    EXPECT_TRUE(fs::exists(root / "plain"));
    EXPECT_TRUE(fs::exists(root / "fresh"));
    // A results folder that does not exist yet is no error: nothing is pruned.
    EXPECT_TRUE(RemoteDispatch::pruneResults(top.path() / "missing", now, {}).empty());
}

TEST(RemoteDispatch, PutsResultsUnderTheDataDirectoryOnlyWhenOneIsSet) {
    ::unsetenv("TAVVAN_STORE_DIR");
    // The test needs XDG_CACHE_HOME in its environment. The assertion stops it before a null
    // pointer would be made into a path.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    ASSERT_TRUE(cache);
    EXPECT_EQ(RemoteDispatch::defaultResultsRoot(), fs::path(cache) / "TavrinVantor" / "RemoteResults");
    ::setenv("TAVVAN_STORE_DIR", "", 1);
    // Once the variable is set, the results move from the cache to the store's own directory,
    // under the same folder name.
    EXPECT_EQ(RemoteDispatch::defaultResultsRoot(), VantorStore::directory() / "RemoteResults");
}

}  // namespace
}  // namespace remoteDispatchTest
