/*
 * Exercises the action log, a file with one JSON object per line, through its appending function
 * and its three readers. Tests write lines through appendAction or place prepared text in the
 * file, then compare the pids that come back, newest first. The readers differ in what limits
 * them: tailActions takes a budget of bytes, while recentActions and newestActions take a number
 * of lines. They also differ on invalid UTF-8, which empties recentActions but costs the other two
 * only the damaged line. Child processes are used where blocking or concurrent writers matter.
 */
#include "ChildProcess.hpp"
#include "Platform/FileLock.hpp"
#include "Platform/Files.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/AppendLine.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace actionLogTest {

namespace {

namespace fs = std::filesystem;
using VantorStore::Action;

// The number serves as second, pid and name at once, so a list of pids is enough to identify the
// actions and their order: action(3) is dated 1700000003, has pid 3 and is named proc3.
Action action(int n, const std::string& detail = "") {
    return Action{Clock::fromSecondsSince1970(1700000000 + n), "vantor", "guard_paused", n, "proc" + std::to_string(n), detail};
}

// The exact bytes of one log line including its newline, so sizes taken from it can serve as byte
// budgets and cut points.
std::string line(int n) { return *Json::toJson(action(n), Json::Form::store) + "\n"; }

// A fatal assertion leaves only the function it stands in, so after a failed write the calling
// test still runs on, already marked as failed.
void writeText(const fs::path& file, const std::string& text) { ASSERT_TRUE(Files::writeAtomically(file, text)); }

std::vector<int> pids(const std::vector<Action>& actions) {
    std::vector<int> out;
    for (const auto& a : actions) out.push_back(a.pid);
    return out;
}

TEST(ActionLog, APipeInTheLogsPlaceHoldsUpNeitherWritersNorReaders) {
    TestFolder dir;
    const fs::path file = dir / "actions.jsonl";
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.lock").c_str(), 0600), 0);
    // SIGALRM ends a child that waits on the pipe.
    EXPECT_EQ(runInChild([&] {
                  ::alarm(5);
                  // Opening a pipe normally blocks until someone opens its other end, and nobody
                  // does here. A child ended by the alarm does not return 0, so a hang shows up as
                  // a failed comparison.
                  VantorStore::appendAction(file, action(1));
                  const bool nothing = VantorStore::tailActions(file, 1000).empty() &&
                                       VantorStore::recentActions(file, 10).empty();
                  // The lock files of the store open the same way.
                  Files::FileLock lock = Files::FileLock::acquire(dir / "pipe.lock");
                  // Whether the lock was obtained is not looked at; arriving here at all shows
                  // that acquire did not wait on the pipe.
                  return nothing ? 0 : 1;
              }),
              0);
}

TEST(ActionLog, LinesAreStoreFormBeginningWithActorAndEndingWithPid) {
    TestFolder dir;
    fs::path file = dir / "logs/actions.jsonl";
    // The fraction of the date, .9, is dropped and not rounded up, and the slash in the name is
    // written escaped. The logs folder does not exist yet, so the append has to create it.
    VantorStore::appendAction(file, Action{Clock::fromSecondsSince1970(1700000000.9), "owner", "quit_app", 12, "A/B", "x"});
    EXPECT_EQ(Files::read(file),
              R"({"actor":"owner","date":"2023-11-14T22:13:20Z","detail":"x","kind":"quit_app","name":"A\/B","pid":12})"
              "\n");
}

TEST(ActionLog, ConcurrentAppendersFromManyProcessesLoseAndMixNoLine) {
    TestFolder dir;
    fs::path file = dir / "actions.jsonl";
    std::vector<ChildGuard> children;
    for (int p = 0; p < 32; ++p) {
        children.push_back(startChild([&, p] {
            // Gives every line a pid of its own, from which the writer can be told: writer 3 at
            // step 4 writes 3004. The long detail makes each line over 300 bytes, so writes that
            // ran into each other would spoil lines and lower the count below 32 * 200 = 6400.
            for (int i = 0; i < 200; ++i) VantorStore::appendAction(file, action(p * 1000 + i, std::string(300, 'x')));
            return 0;
        }));
    }
    for (pid_t c : children) ASSERT_EQ(waitChild(c), 0);
    auto all = VantorStore::recentActions(file, 100000);
    ASSERT_EQ(all.size(), 6400u);
    std::set<int> distinct;
    for (const auto& a : all) distinct.insert(a.pid);
    EXPECT_EQ(distinct.size(), 6400u);
    // Each writer's own lines stay in its order.
    for (int p = 0; p < 32; ++p) {
        // Starts above the largest pid, 31199. The list is newest first, so the pids of one writer
        // have to fall strictly from here.
        int last = 1 << 30;
        for (const auto& a : all) {  // newest first
            if (a.pid / 1000 != p) continue;
            EXPECT_LT(a.pid, last);
            last = a.pid;
        }
    }
}

TEST(ActionLog, TailReadsOnlyTheBudgetAndSkipsTheCutLine) {
    TestFolder dir;
    fs::path file = dir / "actions.jsonl";
    std::string text = line(1) + line(2) + line(3);
    writeText(file, text);
    struct Case {
        std::uint64_t bytes;
        std::vector<int> pids;
    } cases[] = {
        {text.size() + 100, {3, 2, 1}},
        {text.size(), {3, 2, 1}},
        {0, {}},
        {line(3).size() + line(2).size(), {3, 2}},      // cut exactly at a line start keeps that line
        {line(3).size() + line(2).size() - 5, {3}},     // cut inside a line drops it
        {3, {}},
    };
    // The last case, a budget of 3 bytes, lies wholly inside the final line and so yields nothing.
    for (const auto& c : cases) EXPECT_EQ(pids(VantorStore::tailActions(file, c.bytes)), c.pids) << c.bytes;
    EXPECT_TRUE(VantorStore::tailActions(dir / "missing.jsonl", 100).empty());
}

TEST(ActionLog, RecentTakesTheLastLinesAndSkipsBadOnes) {
    TestFolder dir;
    fs::path file = dir / "actions.jsonl";
    // Well-formed JSON that lacks the detail key. Pid 9 appears in none of the expected lists, so
    // such a line counts as a bad one.
    std::string noDetail = R"({"actor":"a","date":"2023-11-14T22:13:20Z","kind":"k","name":"n","pid":9})" "\n";
    writeText(file, line(1) + line(2) + "{broken\n" + noDetail + line(3) + "\n\n" + line(4) + line(5) + "garbage\n" + line(6) + "\n");
    // The count limits the lines looked at, not the actions returned. The last three lines that
    // are not blank are 5, garbage and 6, so asking for 3 gives two actions.
    EXPECT_EQ(pids(VantorStore::recentActions(file, 3)), (std::vector<int>{6, 5}));
    EXPECT_EQ(pids(VantorStore::recentActions(file, 100)), (std::vector<int>{6, 5, 4, 3, 2, 1}));
    EXPECT_TRUE(VantorStore::recentActions(file, 0).empty());
    EXPECT_TRUE(VantorStore::recentActions(file, -4).empty());
    EXPECT_EQ(pids(VantorStore::tailActions(file, 1 << 20)), (std::vector<int>{6, 5, 4, 3, 2, 1}));
    EXPECT_TRUE(VantorStore::recentActions(dir / "missing.jsonl", 3).empty());
}

TEST(ActionLog, NewestReadsOnlyTheEndAndGivesRecentsListForAValidLog) {
    TestFolder dir;
    fs::path file = dir / "actions.jsonl";
    std::string text = line(1) + line(2) + "{broken\n" + line(3) + "\n\n" + line(4) + line(5) + "garbage\n" + line(6);
    writeText(file, text);
    // The counts cover none, one, a stretch that includes the garbage line, and more than the log
    // holds.
    for (int count : {0, 1, 3, 6, 12, 100}) {
        EXPECT_EQ(pids(VantorStore::newestActions(file, count)), pids(VantorStore::recentActions(file, count))) << count;
    }
    // A bad byte early in the log empties the whole-log reader, not the newest lines.
    writeText(file, "\xff\xfe\n" + text);
    EXPECT_TRUE(VantorStore::recentActions(file, 12).empty());
    EXPECT_EQ(pids(VantorStore::newestActions(file, 12)), (std::vector<int>{6, 5, 4, 3, 2, 1}));
    // A bad byte among the newest lines costs only its own line.
    writeText(file, text + "{\"kind\":\"\xff\"}\n" + line(7));
    // The bad line still uses up one of the three places: the newest lines are 7, the damaged one
    // and 6.
    EXPECT_EQ(pids(VantorStore::newestActions(file, 3)), (std::vector<int>{7, 6}));
    // Far more lines than one small read holds.
    std::string many;
    for (int i = 1; i <= 500; ++i) many += line(i);
    writeText(file, many);
    // 40 of 500 lines are asked for, so the reader working back from the end must join its pieces
    // without losing or repeating a line at a seam.
    EXPECT_EQ(pids(VantorStore::newestActions(file, 40)), pids(VantorStore::recentActions(file, 40)));
    EXPECT_EQ(pids(VantorStore::newestActions(file, 40)).front(), 500);
    EXPECT_TRUE(VantorStore::newestActions(dir / "missing.jsonl", 3).empty());
}

TEST(ActionLog, ALogGrownPastAWholeReadStillGivesItsNewestLines) {
    TestFolder dir;
    fs::path file = dir / "actions.jsonl";
    // An old line, then a hole of zero bytes past the read limit, then the newest lines;
    // the part read begins inside the hole, whose cut line is dropped.
    writeText(file, line(1));
    ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(Files::largestRead + 4096)), 0);
    {
        int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(Files::writeAll(fd, "\n" + line(2) + line(3)));
        ::close(fd);
    }
    EXPECT_EQ(pids(VantorStore::recentActions(file, 5)), (std::vector<int>{3, 2}));
    EXPECT_EQ(pids(VantorStore::recentActions(file, 1)), (std::vector<int>{3}));
    EXPECT_EQ(pids(VantorStore::newestActions(file, 5)), (std::vector<int>{3, 2}));
}

TEST(ActionLog, InvalidUtf8SilencesRecentButNotTail) {
    TestFolder dir;
    fs::path file = dir / "actions.jsonl";
    writeText(file, line(1) + "\xff\xfe broken\n" + line(2));
    EXPECT_TRUE(VantorStore::recentActions(file, 10).empty());
    EXPECT_EQ(pids(VantorStore::tailActions(file, 1 << 20)), (std::vector<int>{2, 1}));
}

TEST(ActionLog, AShortWriteBecomesOneBadLineAndNeverRunsIntoTheNext) {
    TestFolder dir;
    fs::path file = dir / "actions.jsonl";
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(VantorStore::appendLine(fd, line(1)));
    // Writes half of anything longer than one byte, so the record is cut while a lone newline
    // still gets through whole. The plus sign turns the lambda into a plain function pointer.
    auto halfWrite = +[](int f, const void* bytes, size_t size) { return ::write(f, bytes, size > 1 ? size / 2 : size); };
    EXPECT_FALSE(VantorStore::appendLine(fd, line(2), halfWrite));
    EXPECT_TRUE(VantorStore::appendLine(fd, line(3)));
    ::close(fd);
    std::string text = *Files::read(file);
    EXPECT_EQ(text, line(1) + line(2).substr(0, line(2).size() / 2) + "\n" + line(3));
    EXPECT_EQ(pids(VantorStore::recentActions(file, 10)), (std::vector<int>{3, 1}));
}

TEST(ActionLog, TheLogIsNeverFollowedThroughALink) {
    TestFolder dir;
    fs::path target = dir / "elsewhere";
    writeText(target, "");
    fs::create_symlink(target, dir / "actions.jsonl");
    VantorStore::appendAction(dir / "actions.jsonl", action(1));
    // The append reports nothing to its caller, so the untouched target is the evidence that the
    // link was not followed.
    EXPECT_EQ(Files::read(target), "");
}

TEST(ActionLog, IdentityJoinsSecondsPidKindAndName) {
    Action a{Clock::fromSecondsSince1970(1700000000), "owner", "quit_app", 42, "Xcode", ""};
    EXPECT_EQ(a.id(), "1700000000.0-42-quit_app-Xcode");
    a.date = Clock::fromSecondsSince1970(1700000000.25);
    // The identity keeps fractions of a second, unlike the stored date, and a whole second is
    // still written with .0. The value .25 is exact in binary, so the text has no rounding tail.
    EXPECT_EQ(a.id(), "1700000000.25-42-quit_app-Xcode");
}

}  // namespace

}  // namespace actionLogTest
