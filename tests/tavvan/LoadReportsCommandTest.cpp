// status, top, jobs, threads, watch and history through the built program, over a
// status.json, queue.json and actions.jsonl written into the test's data directory.

#include "tavvan/RunTavvan.hpp"

#include "VantorCore/Compact/CompactOwnerTools.hpp"
#include "VantorCore/Compact/CompactStatus.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using tavvantest::runTavvan;
namespace fs = std::filesystem;

namespace loadReportsCommandTest {
namespace {

// Fields not named here keep the defaults of ProcessSample. bytes is a raw byte count, while the
// top table prints whole megabytes.
ProcessSample process(std::int32_t pid, const std::string& name, double cpu, std::uint64_t bytes,
                      ProcessCategory category) {
    ProcessSample sample;
    sample.pid = pid;
    sample.name = name;
    sample.cpuPercent = cpu;
    sample.memoryBytes = bytes;
    sample.category = category;
    return sample;
}

// A snapshot taken `age` seconds ago on a 10-core machine.
VantorSnapshot fixtureSnapshot(double age = 0) {
    VantorSnapshot snapshot;
    // The age is cut to whole milliseconds, so 0.2 becomes 200 ms. This timestamp decides whether
    // the program reuses the saved snapshot or measures again, so an age of 5 or more makes the
    // fixture useless to a test that expects its values back.
    snapshot.metrics.timestamp = Clock::now() - std::chrono::milliseconds(static_cast<long>(age * 1000));
    // Cores and recommended threads differ on purpose. The threads test can then tell which one
    // limited the answer: 8 for a lone caller, but 10 divided by the number of jobs once others
    // run.
    snapshot.metrics.cpu.logicalCores = 10;
    snapshot.assessment.recommendedParallelJobs = 3;
    snapshot.assessment.recommendedBuildThreads = 8;
    snapshot.assessment.reasons = {"Fixture reason one", "Fixture reason two"};
    snapshot.processes = {process(4242, "cc1plus", 98.54, 3 * 1048576 + 5, ProcessCategory::aiTask),
                          process(77, "Fixture Editor", 0, 0, ProcessCategory::userApp)};
    return snapshot;
}

// Tells whether a file was written between two moments. A file replaced by a new one normally
// shows another inode, and one rewritten in place shows another modification time, so both are
// compared.
struct FileStamp {
    ino_t inode = 0;
    std::int64_t modified = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stamp(const fs::path& file) {
    struct stat info {};
    // A file that cannot be read gives the all-zero stamp, so two stamps of a missing file compare
    // equal.
    if (::stat(file.c_str(), &info) != 0) return {};
    // Whole nanoseconds: 2 s and 5 ns become 2000000005. Comparing seconds alone would miss a
    // rewrite within the same second.
    return {info.st_ino, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec};
}

// Line feeds are dropped and a final one adds no empty entry, so "a\nb\n" gives two lines. Empty
// text gives an empty vector, on which front() must not be called.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

TEST(LoadReports, StatusMeasuresOnceAndReusesStatusJsonForFiveSeconds) {
    const fs::path status = VantorStore::statusFile();
    // The test depends on starting without a status.json; otherwise the first call could reuse one
    // and nothing would show that it measured.
    ASSERT_FALSE(fs::exists(status));
    auto first = runTavvan({});  // no word runs status
    EXPECT_EQ(first.status, 0);
    // rfind with position 0 can match only at the very start, so this is a starts-with check.
    EXPECT_EQ(first.out.rfind("Mac load ", 0), 0U) << first.out;
    ASSERT_TRUE(fs::exists(status));
    // The mask keeps the nine read, write and execute bits. The owner may read and write, and
    // group and others have no access at all.
    EXPECT_EQ(fs::status(status).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A call that ends within 5 s of the saved measurement must reuse it. On a loaded
    // machine a call may come later than that and measure anew; the next one then reuses
    // what that one saved.
    std::string savedLine = lines(first.out).front();
    // The loop ends with the first call that is quick enough to be judged. Five slow calls in a
    // row leave this false and fail the test at the end.
    bool reused = false;
    for (int call = 0; call < 5 && !reused; ++call) {
        // Stamp and snapshot are taken before the call, so they describe the measurement that the
        // call had a chance to reuse.
        const FileStamp written = stamp(status);
        // The limit is an age in seconds, here far larger than any real age, so the saved snapshot
        // is returned however slow the machine was.
        const std::optional<VantorSnapshot> saved = VantorStore::cachedStatus(1e9);
        ASSERT_TRUE(saved);
        auto again = runTavvan({"status"});
        EXPECT_EQ(again.status, 0);
        ASSERT_FALSE(again.out.empty());
        // The age is checked after the call has ended. If it is still below 5 s now, it was lower
        // still when the program looked, so reuse was required. A later finish proves nothing
        // either way and is not judged.
        if (Clock::now() - saved->metrics.timestamp < std::chrono::seconds(5)) {
            reused = true;
            EXPECT_EQ(stamp(status), written) << "a call within 5 s must not measure or rewrite";
            EXPECT_EQ(lines(again.out).front(), savedLine);
        }
        // After a late call this is the line of the new measurement, which the next round must see
        // again.
        savedLine = lines(again.out).front();
    }
    EXPECT_TRUE(reused) << "no call came within 5 s of the measurement before it";
}

TEST(LoadReports, StatusPrintsTheLineReasonsAndAdviceOfAFreshSnapshot) {
    // Each call gets a snapshot saved just before it, so a slow machine never ages it past
    // the five seconds it is reused for.
    VantorSnapshot snapshot = fixtureSnapshot(1);
    VantorStore::saveStatus(snapshot);
    // Taken after the save and compared after the run: an equal stamp shows that the program
    // printed the saved snapshot without writing it again.
    FileStamp written = stamp(VantorStore::statusFile());

    auto text = runTavvan({"status"});
    // The summary line and the advice come from the same library calls the test links, so what is
    // checked here is the layout: summary first, then indented bullets for the reasons, then one
    // arrow line per advice.
    std::string expected = Compact::line(snapshot) + "\n  • Fixture reason one\n  • Fixture reason two\n";
    for (const std::string& advice : Compact::advice(snapshot, std::nullopt)) expected += "→ " + advice + "\n";
    EXPECT_EQ(text.out, expected);
    EXPECT_EQ(stamp(VantorStore::statusFile()), written);

    // A flag anywhere after the word counts.
    snapshot = fixtureSnapshot(1);
    VantorStore::saveStatus(snapshot);
    // The save just above changed the file, so the earlier stamp no longer serves.
    written = stamp(VantorStore::statusFile());
    auto json = runTavvan({"status", "x", "--json"});
    EXPECT_EQ(json.out, Compact::json(Compact::status(snapshot, 10), true) + "\n");
    // The comparison above would still pass if the library dropped a key, since both sides would
    // lose it. Naming the keys catches that.
    const auto parsed = nlohmann::json::parse(json.out);
    for (const char* key : {"level", "cpu", "memory", "advice"}) EXPECT_TRUE(parsed.contains(key)) << key;
    EXPECT_EQ(stamp(VantorStore::statusFile()), written);

    VantorStore::saveStatus(fixtureSnapshot(1));
    auto jobs = runTavvan({"jobs"});
    EXPECT_EQ(jobs.out, "3\n");
}

TEST(LoadReports, JobsPrintsTheCountTheStatusLineStates) {
    // Critical load advises no parallel jobs: the count is 0, as the status line says.
    for (const auto& [advised, printed] : {std::pair{0, "0\n"}, std::pair{1, "1\n"}, std::pair{3, "3\n"}}) {
        VantorSnapshot snapshot = fixtureSnapshot(1);
        // Only the case with no advised jobs is critical; 1 and 3 are printed at level ok.
        snapshot.assessment.level = advised == 0 ? LoadLevel::critical : LoadLevel::ok;
        snapshot.assessment.recommendedParallelJobs = advised;
        VantorStore::saveStatus(snapshot);
        const auto status = runTavvan({"status"});
        // The comma closes the number, so an expected 3 is not found inside 30.
        EXPECT_NE(status.out.find("Parallel heavy jobs now: " + std::to_string(advised) + ","), std::string::npos)
            << status.out;
        // Saved again because the status run used up part of the five seconds; jobs then starts
        // with the same allowance.
        VantorStore::saveStatus(snapshot);
        const auto jobs = runTavvan({"jobs"});
        EXPECT_EQ(jobs.status, 0);
        EXPECT_EQ(jobs.out, printed) << advised;
    }
}

TEST(LoadReports, ProcessNamesAndReasonsShowTheirControlCharactersWrittenOut) {
    VantorSnapshot snapshot = fixtureSnapshot(1);
    snapshot.assessment.reasons = {"Reason\x1B[2J"};
    // The name holds an escape, a bell and a line feed. They must come out as the visible texts
    // \e, \x07 and \n. A raw line feed would split the row in two, and a raw escape would be
    // obeyed by the terminal.
    snapshot.processes = {process(5, "evil\x1B]0;PWNED\a\nFAKE", 1, 0, ProcessCategory::aiTask)};
    VantorStore::saveStatus(snapshot);
    const auto top = runTavvan({"top"});
    EXPECT_EQ(top.out, "  PID   CPU%   MEM MB  CATEGORY   NAME\n"
                       "     5    1.0        0  ai_task    evil\\e]0;PWNED\\x07\\nFAKE\n");
    VantorStore::saveStatus(snapshot);
    const auto status = runTavvan({"status"});
    EXPECT_NE(status.out.find("\n  • Reason\\e[2J\n"), std::string::npos) << status.out;
    // Looks through the whole output, so an escape that got in anywhere else also fails.
    EXPECT_EQ(status.out.find('\x1B'), std::string::npos) << status.out;
}

TEST(LoadReports, StatusMeasuresAgainWhenStatusJsonIsOld) {
    // Six seconds is just past the five for which a snapshot is reused.
    VantorStore::saveStatus(fixtureSnapshot(6));
    auto ran = runTavvan({"status"});
    EXPECT_EQ(ran.out.find("Fixture reason"), std::string::npos);
    // Finding a snapshot no older than 5 s shows that the new measurement was also saved over the
    // old one.
    auto stored = VantorStore::cachedStatus(5);
    ASSERT_TRUE(stored);
    // A real measurement may well have no reasons, so an empty list passes too; only the fixture's
    // own reason would mean that the old snapshot survived.
    EXPECT_TRUE(stored->assessment.reasons.empty() || stored->assessment.reasons[0] != "Fixture reason one");
}

TEST(LoadReports, TopPrintsTheTableOrTheProcessList) {
    VantorSnapshot snapshot = fixtureSnapshot();
    VantorStore::saveStatus(snapshot);
    // The fixture's 98.54 percent prints as 98.5 and its 3145733 bytes as 3 MB. Rows keep the
    // order of the snapshot.
    auto table = runTavvan({"top"});
    EXPECT_EQ(table.out,
              "  PID   CPU%   MEM MB  CATEGORY   NAME\n"
              "  4242   98.5        3  ai_task    cc1plus\n"
              "    77    0.0        0  user_app   Fixture Editor\n");
    snapshot = fixtureSnapshot();
    VantorStore::saveStatus(snapshot);
    auto json = runTavvan({"top", "--json"});
    Compact::List list;
    for (const ProcessSample& sample : snapshot.processes) list.emplace_back(Compact::process(sample, std::nullopt));
    EXPECT_EQ(json.out, Compact::json(list, true) + "\n");

    snapshot = fixtureSnapshot();
    // An empty process list is still a valid fresh snapshot: the header is printed alone and
    // nothing is measured in its place.
    snapshot.processes.clear();
    VantorStore::saveStatus(snapshot);
    EXPECT_EQ(runTavvan({"top"}).out, "  PID   CPU%   MEM MB  CATEGORY   NAME\n");
}

TEST(LoadReports, ThreadsShareTheCoresAmongRunningJobsAndTheCaller) {
    queuetest::freshQueue();
    // The snapshot is saved afresh before each call, so it is never too old to be used.
    auto threads = [](const std::map<std::string, std::string>& env = {}) {
        VantorStore::saveStatus(fixtureSnapshot());
        return runTavvan({"threads"}, env).out;
    };
    // No queue: the caller alone, the smaller of 10 cores and 8 recommended threads.
    EXPECT_EQ(threads(), "8\n");

    const Date now = Clock::now();
    // Builds a ticket that runs as of now, overwriting the times given by the queue helper.
    // runsCommand separates a job that holds a command from a turn that merely holds a place.
    auto runningHere = [&](const std::string& id, std::optional<bool> runsCommand) {
        QueueTicket ticket = queuetest::running(id, 60);
        ticket.created = ticket.seen = now;
        ticket.started = now;
        ticket.runsCommand = runsCommand;
        return ticket;
    };
    QueueTicket remote = runningHere("remote", true);
    // A ticket with a runner works on another machine and takes no cores here. Counting it, the
    // waiting one or the turn without a command would make four sharers, and 10 / 4 would print 2
    // instead of 3.
    remote.runner = "studio";
    QueueTicket waitingTurn = queuetest::waiting("waiter");
    waitingTurn.created = waitingTurn.seen = now;
    queuetest::storeTickets({runningHere("a", true), runningHere("b", true), runningHere("turn", false), remote,
                             waitingTurn});
    // Two run jobs here and the caller: 10 / 3.
    EXPECT_EQ(threads(), "3\n");
    // Inside a running turn the caller is not counted again: 10 / 2.
    EXPECT_EQ(threads({{"TAVVAN_TURN", "turn"}}), "5\n");
    // A turn that is not running, or not in the queue, does not count as the caller's.
    EXPECT_EQ(threads({{"TAVVAN_TURN", "waiter"}}), "3\n");
    // With no matching ticket the caller is added as usual: a, b and the caller make three, and 10
    // / 3 is rounded down to 3.
    EXPECT_EQ(threads({{"TAVVAN_TURN", "gone"}}), "3\n");
}

TEST(LoadReports, WatchStreamsOneCompactObjectPerLine) {
    // The count makes the stream end by itself, and the short interval keeps the test quick.
    auto ran = runTavvan({"watch", "--count", "2", "--interval", "0.2"});
    EXPECT_EQ(ran.status, 0);
    const auto printed = lines(ran.out);
    ASSERT_EQ(printed.size(), 2U) << ran.out;
    for (const std::string& line : printed) {
        const auto object = nlohmann::json::parse(line);
        EXPECT_TRUE(object.contains("level"));
        EXPECT_EQ(line.find("\n"), std::string::npos);
    }
    // The stream never touches status.json.
    EXPECT_FALSE(fs::exists(VantorStore::statusFile()));

    // A negative count means no objects and a normal exit, not an endless stream.
    auto negative = runTavvan({"watch", "--count", "-1"});
    EXPECT_EQ(negative.status, 0);
    EXPECT_EQ(negative.out, "");
}

TEST(LoadReports, HistoryListsActionsNewestFirstAndSkipsBadLines) {
    const fs::path file = VantorStore::actionsFile();
    fs::create_directories(file.parent_path());
    using VantorStore::Action;
    // 2023-11-14 22:13:20 UTC and a minute later.
    VantorStore::appendAction(file, Action{Clock::fromSecondsSince1970(1700000000), "owner", "quit_app", 12, "Editor", "idle"});
    {
        // Append mode puts the broken line between two good actions, so the reader has to step
        // over it and go on to the later ones.
        std::ofstream out(file, std::ios::app);
        out << "{not json\n";
    }
    VantorStore::appendAction(file, Action{Clock::fromSecondsSince1970(1700000060), "vantor", "guard_paused", 40,
                                           "cc1plus", "memory"});
    // The empty last field leaves the dash and its trailing space on the printed line.
    VantorStore::appendAction(file, Action{Clock::fromSecondsSince1970(1700000120), "ai", "stop", 41, "node", ""});

    const std::map<std::string, std::string> utc{{"TZ", "UTC"}};
    // Times are printed in the zone given by TZ, so it is fixed here. The actor column is five
    // characters wide: "vantor" is cut to "vanto" and "ai" is padded.
    auto text = runTavvan({"history"}, utc);
    EXPECT_EQ(text.out,
              "2023-11-14 22:15  ai    stop: node — \n"
              "2023-11-14 22:14  vanto guard_paused: cc1plus — memory\n"
              "2023-11-14 22:13  owner quit_app: Editor — idle\n");
    // Berlin is one hour ahead of UTC in November, so 22:15 becomes 23:15. The 17 characters are
    // the date, the time and one space.
    EXPECT_EQ(runTavvan({"history"}, {{"TZ", "Europe/Berlin"}}).out.substr(0, 17), "2023-11-14 23:15 ");
    EXPECT_EQ(runTavvan({"history", "--limit", "0"}, utc).out, "");
    EXPECT_EQ(runTavvan({"history", "--limit", "-3"}, utc).out, "");
    EXPECT_EQ(lines(runTavvan({"history", "--limit", "1"}, utc).out).size(), 1U);
    // A limit that is not a number, or a flag without its value, falls back to the default, which
    // is large enough for all three actions. It is not read as 0, which would print nothing.
    EXPECT_EQ(lines(runTavvan({"history", "--limit", "x"}, utc).out).size(), 3U);
    EXPECT_EQ(lines(runTavvan({"history", "--limit"}, utc).out).size(), 3U);

    Compact::List list;
    for (const Action& action : VantorStore::recentActions(50)) list.emplace_back(Compact::action(action));
    EXPECT_EQ(runTavvan({"history", "--json"}).out, Compact::json(list, true) + "\n");
}

TEST(LoadReports, HistoryOfAMissingLogIsEmpty) {
    EXPECT_EQ(runTavvan({"history"}).out, "");
    // Readers of the JSON form still get a valid document, an empty array, where the text form
    // prints nothing.
    EXPECT_EQ(runTavvan({"history", "--json"}).out, "[]\n");
}

}  // namespace loadReportsCommandTest
