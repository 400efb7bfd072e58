// Live sessions over a transcript root: which transcripts count, the item each gives, and
// the merge with the multiplexer's terminals.

#include "SessionCore/Live/LiveSessions.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace liveSessionsTest {
namespace {

namespace fs = std::filesystem;
using State = LiveProgressState;

// Pins the clock of a LiveSessions, writes transcripts into a scratch root and checks the items a
// scan gives, then checks the merge with terminals on hand-built values. The fixture's clock and
// setModified share one instant, so a file's age is exact and nothing has to wait. Tests that scan
// files write them first and date them afterwards, since writing resets the modification time to
// the real present. The merge tests touch no files: session and terminal build the input, and
// described turns the result into one string for each item.
const fs::path fixtures = fs::path(TAVRIN_FIXTURES) / "claude";
// A whole second, so that the cast to time_t in setModified loses nothing for whole minutes and
// `since` can be compared exactly.
const Date clock = Clock::fromSecondsSince1970(1'800'000'000);

// Dates a file relative to the pinned clock, not to the real time. A negative age lies ahead of
// it: -60 gives the clock plus 3600 seconds. The ASSERT leaves only this helper, so after a
// failure the calling test runs on.
void setModified(const fs::path& file, double minutesAgo) {
    const double at = Clock::secondsSince1970(clock) - minutesAgo * 60;
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(at);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Replaces the whole file. The stream is a temporary that closes at the end of its statement, so
// the bytes are on the file before a caller dates it.
void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

std::string line(const std::string& json) { return json + "\n"; }
// The last line decides the state: a prompt followed by endTurn reads as done, by toolRuns as
// working, by asks as waiting.
const std::string prompt = line(R"({"type":"user","message":{"content":"go"}})");
const std::string endTurn = line(R"({"type":"assistant","message":{"stop_reason":"end_turn","content":[]}})");
const std::string toolRuns = line(R"({"type":"assistant","message":{"stop_reason":"tool_use","content":[]}})");
// There is no stop_reason here; the question tool's call, with no result after it, is what makes
// the session wait.
const std::string asks =
    line(R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"q","name":"AskUserQuestion","input":{}}]}})");

class LiveSessionsTest : public ::testing::Test {
protected:
    LiveSessionsTest() { sessions.now = [] { return clock; }; }

    // A scan lists in the order the file system gives, which differs between machines. Sorting by
    // id gives the tests fixed indexes, as long as the ids within one test are distinct.
    std::vector<LiveSessions::Pair> sortedScan() {
        auto pairs = sessions.scan();
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second.id < b.second.id; });
        return pairs;
    }

    // The order of these members matters: root is built from folder and sessions from root.
    // Nothing creates root here, so a test that writes no file scans a folder that does not exist.
    TestFolder folder;
    fs::path root = folder / "projects";
    LiveSessions sessions{root};
};

TEST_F(LiveSessionsTest, RealTranscriptsGiveTheirItems) {
    fs::copy(fixtures, root, fs::copy_options::recursive);
    // The copies carry the real time of copying, so each gets an age within the limits before the
    // scan.
    setModified(root / "-home-me-app/3f2a.jsonl", 1);
    setModified(root / "-home-me-app/7c41.jsonl", 2);
    setModified(root / "-home-me-site/b5e6.jsonl", 3);
    write(root / "-home-me-app/notes.txt", prompt);
    write(root / "-home-me-app/deeper/x.jsonl", prompt);
    write(root / "loose.jsonl", prompt);

    // By id the order is 3f2a, 7c41, b5e6, so the first two pairs belong to the app folder and the
    // third to the site folder.
    const auto pairs = sortedScan();
    ASSERT_EQ(pairs.size(), 3U);
    EXPECT_EQ(pairs[0].first, "-home-me-app");
    const LiveProgressItem& working = pairs[0].second;
    EXPECT_EQ(working.id, "3f2a");
    EXPECT_EQ(working.title, "Linker fix");
    EXPECT_EQ(working.state, State::working);
    EXPECT_EQ(working.step, 2);
    EXPECT_EQ(working.steps, 3);
    EXPECT_EQ(working.text, "Fixing the link order");
    EXPECT_EQ(working.kind, "claude");
    // Equals the modification time set above, one minute before the pinned clock.
    EXPECT_EQ(working.since, clock - std::chrono::minutes(1));

    const LiveProgressItem& asking = pairs[1].second;
    EXPECT_EQ(asking.id, "7c41");
    EXPECT_EQ(asking.title, "Claude Code") << "no title, no last-prompt line";
    EXPECT_EQ(asking.state, State::waiting);
    EXPECT_EQ(asking.step, 1) << "the tasks stand in for the plan";
    EXPECT_EQ(asking.steps, 2);
    EXPECT_EQ(asking.text, "Which release, 2.3 or 2.4?");

    EXPECT_EQ(pairs[2].first, "-home-me-site");
    EXPECT_EQ(pairs[2].second.title, "Add a dark theme");
    EXPECT_EQ(pairs[2].second.text, "Shall I also theme the print view?");
}

TEST_F(LiveSessionsTest, EachStateLastsItsOwnTime) {
    struct Case {
        const char* what;
        std::string content;
        double minutesAgo;
        std::optional<State> state;
    };
    // Each state is tried a minute to either side of its limit: 20 minutes for working, 15 for
    // done, 30 for waiting. No state in a case means that the scan must give no item at all, and a
    // file dated an hour ahead of the clock still counts.
    const std::vector<Case> cases{
        {"working at 19", prompt + toolRuns, 19, State::working},
        {"working at 21", prompt + toolRuns, 21, std::nullopt},
        {"done at 14", prompt + endTurn, 14, State::done},
        {"done at 16", prompt + endTurn, 16, std::nullopt},
        {"waiting at 29", prompt + asks, 29, State::waiting},
        {"waiting at 31", prompt + asks, 31, std::nullopt},
        {"from the future", prompt + endTurn, -60, State::done},
        {"only noise", line(R"({"type":"user","isMeta":true,"message":{"content":"x"}})"), 1, std::nullopt},
        {"no user or assistant line", line(R"({"type":"summary","summary":"x"})"), 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One LiveSessions scans the same path in every case, so nothing it learned from the file
        // before may show in the next result.
        fs::remove_all(root);
        write(root / "p/s.jsonl", c.content);
        setModified(root / "p/s.jsonl", c.minutesAgo);
        const auto pairs = sessions.scan();
        ASSERT_EQ(pairs.size(), c.state ? 1U : 0U);
        if (c.state) {
            EXPECT_EQ(pairs[0].second.state, *c.state);
        }
    }
}

TEST_F(LiveSessionsTest, TitlesAndStepsFollowTheRecord) {
    const std::string allDone = line(
        R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"TodoWrite","input":{"todos":[{"content":"a","status":"completed"},{"content":"b","status":"completed"}]}}]}})");
    // The custom title is blank and gives way to the last prompt. There each run of spaces, tabs
    // and line feeds becomes one space, the ends are trimmed, and the cut comes after 60
    // characters, which here leaves a space at the end.
    write(root / "p/a.jsonl",
          line(R"({"type":"last-prompt","lastPrompt":"  Make the\n\tbuild   faster and then also look at every test that takes more than ten seconds\n"})") +
              line(R"({"type":"custom-title","customTitle":" \n "})") + allDone + prompt + endTurn);
    // Neither a title, a prompt record nor a plan, so the default title is used and both step
    // fields stay empty.
    write(root / "p/b.jsonl", prompt + toolRuns);
    // One user-perceived character of thousands of combining marks, then more words.
    std::string marks;
    // Each mark takes two bytes, so x and its marks are 6001 bytes that count as a single
    // character. A limit on characters alone would let them all through.
    for (int i = 0; i < 3000; ++i) marks += "\u0301";
    write(root / "p/c.jsonl", line(R"({"type":"last-prompt","lastPrompt":"x)" + marks + R"( and more"})") + prompt + toolRuns);
    for (const char* name : {"p/a.jsonl", "p/b.jsonl", "p/c.jsonl"}) setModified(root / name, 1);
    const auto pairs = sortedScan();
    ASSERT_EQ(pairs.size(), 3U);
    // The first three bytes are x and one whole two-byte mark, so the byte limit leaves the start
    // of the character in place.
    EXPECT_EQ(pairs[2].second.title.substr(0, 3), "x\u0301");
    EXPECT_LE(pairs[2].second.title.size(), 8U * LiveSessions::promptCharacters);
    EXPECT_EQ(pairs[0].second.title, "Make the build faster and then also look at every test that ");
    EXPECT_EQ(pairs[0].second.step, 2);
    EXPECT_EQ(pairs[0].second.steps, 2);
    EXPECT_FALSE(pairs[0].second.text);
    EXPECT_EQ(pairs[1].second.title, "Claude Code");
    EXPECT_FALSE(pairs[1].second.step);
    EXPECT_FALSE(pairs[1].second.steps);
}

TEST_F(LiveSessionsTest, AnOldTranscriptsRecordIsDroppedAndReadAgainFromItsStart) {
    const fs::path transcript = root / "p/s.jsonl";
    const std::string title = line(R"({"type":"custom-title","customTitle":"first"})");
    write(transcript, title + prompt + toolRuns);
    setModified(transcript, 1);
    ASSERT_EQ(sessions.scan().at(0).second.title, "first");

    // 31 minutes is past the longest limit, that of a waiting session, so the file is too old in
    // any state. The scan that follows is a needed step and not just a check: it is what makes the
    // instance drop its record.
    setModified(transcript, 31);
    EXPECT_TRUE(sessions.scan().empty());

    // Rewritten in place at the same length: only a record read from the start sees it.
    {
        // Opening for both reading and writing keeps the old content, where writing alone would
        // empty the file. The title line is the first in the file, so an offset within it is also
        // the offset in the file.
        std::fstream same(transcript, std::ios::in | std::ios::out | std::ios::binary);
        same.seekp(static_cast<std::streamoff>(title.find("first")));
        same << "again";
    }
    // Length and modification time are now the same as at the first scan, so neither gives the
    // change away.
    setModified(transcript, 1);
    EXPECT_EQ(sessions.scan().at(0).second.title, "again");
}

// A scan reads its live transcripts side by side, and several threads may scan one instance
// at once: the items come in listing order, and every appended line is applied once (a
// task created twice would show as two steps).
TEST_F(LiveSessionsTest, ConcurrentScansApplyEachLineOnceAndKeepTheListingOrder) {
    // Makes one task line; the raw string is split so that n lands in the subject, as in "step 2"
    // for created(2).
    const auto created = [](int n) {
        return line(R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t","name":"TaskCreate","input":{"subject":"step )" +
                    std::to_string(n) + R"("}}]}})");
    };
    std::vector<fs::path> transcripts;
    for (int p = 0; p < 3; ++p)
        for (int t = 0; t < 5; ++t) transcripts.push_back(root / ("p" + std::to_string(p)) / ("s" + std::to_string(t) + ".jsonl"));
    for (const fs::path& file : transcripts) {
        write(file, prompt + created(1) + toolRuns);
        setModified(file, 1);
    }
    // Runs four scans of the shared instance at once. The results are sized before the threads
    // start, so each thread writes its own element through a reference that stays valid.
    const auto scanTogether = [&] {
        std::vector<std::vector<LiveSessions::Pair>> results(4);
        {
            // The inner block ends the life of the jthreads, which joins them, so the results are
            // complete before they are returned.
            std::vector<std::jthread> threads;
            for (auto& result : results) threads.emplace_back([&] { result = sessions.scan(); });
        }
        return results;
    };
    // In round n each file holds n task lines, one from the setup and one more appended after each
    // earlier round, so the expected step count is the round itself.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const std::vector<std::vector<LiveSessions::Pair>> results = scanTogether();
        // A new instance has no earlier record and reads each file from its start. The shared
        // instance, which has kept records since round one, must give the same result.
        LiveSessions fresh(root);
        fresh.now = [] { return clock; };
        const std::vector<LiveSessions::Pair> expected = fresh.scan();
        ASSERT_EQ(expected.size(), transcripts.size());
        std::vector<std::string> listed, ids;
        // Lists the folders with the same kind of iterator and compares without sorting; nothing
        // is added or removed in between, so the order can be compared as it is.
        for (const fs::directory_entry& project : fs::directory_iterator(root))
            for (const fs::directory_entry& child : fs::directory_iterator(project.path()))
                listed.push_back(project.path().filename().string() + "/" + child.path().stem().string());
        for (const LiveSessions::Pair& pair : expected) ids.push_back(pair.first + "/" + pair.second.id);
        EXPECT_EQ(ids, listed);
        for (const LiveSessions::Pair& pair : expected) EXPECT_EQ(pair.second.steps, round);
        for (const auto& result : results) EXPECT_EQ(result, expected);
        for (const fs::path& file : transcripts) {
            // Appending changes the modification time, hence the new date below. The closing
            // toolRuns line keeps the session working in the next round.
            std::ofstream(file, std::ios::app) << created(round + 1) << toolRuns;
            setModified(file, 1);
        }
    }
}

TEST_F(LiveSessionsTest, AMissingRootGivesNothing) {
    EXPECT_TRUE(sessions.scan().empty());
    EXPECT_TRUE(sessions.items({}).empty());
}

// The title repeats the id, so a string from described shows at once which session it came from.
LiveSessions::Pair session(const std::string& folder, const std::string& id, State state,
                           std::optional<std::string> text = std::nullopt) {
    LiveProgressItem item;
    item.id = id;
    item.title = id;
    item.state = state;
    item.text = std::move(text);
    item.kind = "claude";
    return {folder, item};
}

// A message is always set, so a merged item without text shows that the merge left it out and not
// that there was none.
QuilloTerminal terminal(const std::string& address, const std::string& agent, std::optional<std::string> state,
                        std::optional<std::string> cwd = std::nullopt) {
    QuilloTerminal t;
    t.address = address;
    t.agent = agent;
    t.state = std::move(state);
    t.cwd = std::move(cwd);
    t.msg = "msg of " + address;
    return t;
}

std::vector<std::string> described(const std::vector<LiveProgressItem>& items) {
    std::vector<std::string> lines;
    for (const auto& item : items)
        lines.push_back(item.id + " " + std::string(rawValue(item.state)) + " " + item.title + " " + item.text.value_or("-"));
    return lines;
}

TEST(LiveSessionsMerge, BlockedClaudeTerminalsMarkTheirOneSessionWaiting) {
    // The merge pairs a terminal with a session by turning its cwd into this folder name. These
    // paths do not exist, so no link on the machine can change the names.
    const std::string app = LiveSessions::projectFolderName("/nonexistent/app");
    const std::string two = LiveSessions::projectFolderName("/nonexistent/two");
    const std::vector<LiveSessions::Pair> pairs{
        session(app, "s1", State::working, "step"),  session(two, "s2", State::working),
        session(two, "s3", State::working),          session(app, "s4", State::done),
    };
    // t1 finds s1 as the one working session of its folder, because s4 there is done, and the
    // capital in its agent does not matter. The other blocked terminals find no free or no single
    // session and get items of their own. Of the rest only t7 appears: a working claude, a done
    // terminal and one without a state add nothing.
    const std::vector<QuilloTerminal> terminals{
        terminal("t1", "Claude", "blocked", "/nonexistent/app"),
        terminal("t2", "claude", "blocked", "/nonexistent/app"),   // the session is taken
        terminal("t3", "claude", "blocked", "/nonexistent/two"),   // two candidates
        terminal("t4", "claude", "blocked", "/nonexistent/none"),  // none
        terminal("w/5", "claude", "blocked", "/nonexistent/app"),  // an address with "/"
        terminal("t6", "claude", "working"),
        terminal("t7", "codex", "working"),
        terminal("t8", "codex", "done"),
        terminal("t9", "codex", std::nullopt),
    };
    // Sessions keep their input order and the terminals' own items follow in theirs. The message
    // of t1 replaces the text "step" that s1 had.
    EXPECT_EQ(described(LiveSessions::merge(pairs, terminals)),
              (std::vector<std::string>{"s1 waiting s1 msg of t1", "s2 working s2 -", "s3 working s3 -", "s4 done s4 -",
                                        "quillo:t2 waiting claude msg of t2", "quillo:t3 waiting claude msg of t3",
                                        "quillo:t4 waiting claude msg of t4", "quillo:w/5 waiting claude msg of w/5",
                                        "quillo:t7 working codex -"}));
}

TEST(LiveSessionsMerge, TerminalItemsTitleAndDate) {
    // Blank name, empty agent, no message and no date: each field has to take its fallback. A name
    // that is set wins over the agent, as "api" does over "codex" below.
    QuilloTerminal unnamed = terminal("a", "", "blocked");
    unnamed.name = " \t";
    unnamed.msg.reset();
    QuilloTerminal named = terminal("b", "codex", "working");
    named.name = "api";
    named.since = clock;
    const auto items = LiveSessions::merge({}, {unnamed, named});
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[0].title, "quillo");
    EXPECT_EQ(items[0].since, Clock::distantPast());
    EXPECT_FALSE(items[0].text);
    EXPECT_EQ(items[0].kind, "quillo");
    EXPECT_EQ(items[1].title, "api");
    EXPECT_EQ(items[1].since, clock);
    EXPECT_FALSE(items[1].text) << "a working terminal carries no text";
}

}  // namespace
}  // namespace liveSessionsTest
