// `tavvan live` from outside over transcripts in the real line format, in a scratch home
// whose ~/.claude/projects the test fills (never the machine's own).

#include "RunTavvan.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace liveCommandTest {
namespace {

namespace fs = std::filesystem;
using tavvantest::runTavvan;

// Sets access and modification time alike, in whole seconds, so 0.5 minutes is 30 seconds back.
// Call it after the last write to a file, since writing moves the modification time to now again.
// The ASSERT returns only from this helper; the calling test goes on after a failure.
void setMinutesAgo(const fs::path& file, double minutes) {
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= static_cast<time_t>(minutes * 60);
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are in the file before a following setMinutesAgo.
void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

class LiveCommand : public ::testing::Test {
protected:
    tavvantest::Ran live() { return runTavvan({"live"}, {{"HOME", home.path().string()}}); }
    TestFolder home;
    // Built from home, so it has to stay declared after it.
    fs::path root = home / ".claude/projects";
};

TEST_F(LiveCommand, OneLinePerSessionNewestFirstWithTheHeadlineMarked) {
    // Only the parent is made here: the recursive copy creates the last folder itself, but not the
    // levels above it.
    fs::create_directories(root.parent_path());
    fs::copy(fs::path(TAVRIN_FIXTURES) / "claude", root, fs::copy_options::recursive);
    setMinutesAgo(root / "-home-me-app/3f2a.jsonl", 1);    // working, newest
    setMinutesAgo(root / "-home-me-app/7c41.jsonl", 3);    // waiting: the headline
    setMinutesAgo(root / "-home-me-site/b5e6.jsonl", 2);   // waiting, newer
    write(root / "-home-me-site/done.jsonl", R"({"type":"custom-title","customTitle":"Old work"})" "\n"
                                             R"({"type":"assistant","message":{"stop_reason":"end_turn","content":[]}})" "\n");
    setMinutesAgo(root / "-home-me-site/done.jsonl", 5);
    // No title line, so the name falls back to "Claude Code"; the plan prints as "2/2 two"
    // although just one of its two items is completed.
    write(root / "-home-me-site/steps.jsonl",
          R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"update_plan","input":{"items":[{"content":"one","status":"completed"},{"content":"two","status":"in_progress"}],"start":2}}]}})" "\n"
          R"({"type":"assistant","message":{"stop_reason":"end_turn","content":[]}})" "\n");
    setMinutesAgo(root / "-home-me-site/steps.jsonl", 6);
    const auto ran = live();
    EXPECT_EQ(ran.status, 0);
    // The whole output is compared, down to the space after the dash of a session without steps.
    // The star goes to a waiting session although a working one is listed above it.
    EXPECT_EQ(ran.out, "  working Linker fix — 2/3 Fixing the link order\n"
                       "* waiting Add a dark theme — 2/2 Shall I also theme the print view?\n"
                       "  waiting Claude Code — 1/2 Which release, 2.3 or 2.4?\n"
                       "  done    Old work — \n"
                       "  done    Claude Code — 2/2 two\n");
}

TEST_F(LiveCommand, StatesLastTheirTimeAndNothingRecentSaysSo) {
    const std::string prompt = R"({"type":"user","message":{"content":"go"}})" "\n";
    struct Case {
        const char* last;
        double minutes;
        bool listed;
    };
    // Each pair brackets a limit by one minute on either side: 20 minutes after a tool call, 15
    // after a finished turn, 30 after a question still unanswered. The slack keeps the time the
    // run takes from tipping a case over.
    const std::vector<Case> cases{
        {R"({"type":"assistant","message":{"stop_reason":"tool_use","content":[]}})", 19, true},
        {R"({"type":"assistant","message":{"stop_reason":"tool_use","content":[]}})", 21, false},
        {R"({"type":"assistant","message":{"stop_reason":"end_turn","content":[]}})", 14, true},
        {R"({"type":"assistant","message":{"stop_reason":"end_turn","content":[]}})", 16, false},
        {R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"q","name":"AskUserQuestion","input":{}}]}})", 29, true},
        {R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"q","name":"AskUserQuestion","input":{}}]}})", 31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minutes) + " minutes");
        // Clears the session of the previous case, which could otherwise be listed too; write
        // makes the folders again.
        fs::remove_all(root);
        write(root / "p/s.jsonl", prompt + c.last + "\n");
        setMinutesAgo(root / "p/s.jsonl", c.minutes);
        const auto ran = live();
        EXPECT_EQ(ran.status, 0);
        // Compares two truths, so it checks both ways: a session past its limit must give exactly
        // this sentence, a listed one anything else.
        EXPECT_EQ(ran.out == "No Claude Code session in the last 30 minutes.\n", !c.listed) << ran.out;
    }
}

TEST_F(LiveCommand, APipeOrAnOverlongLineHoldsNothingUp) {
    fs::create_directories(root / "p");
    // Opening a pipe for reading blocks until a writer comes, and none ever does here.
    ASSERT_EQ(::mkfifo((root / "p/x.jsonl").c_str(), 0600), 0);
    std::string overlong = R"({"type":"custom-title","customTitle":"lost","pad":")";
    overlong.append((17U << 20), 'x');
    // The long line is complete JSON, so "lost" would show as the title if it were parsed. The
    // short line after it makes the session working, which shows that reading goes on past the
    // long one.
    write(root / "p/big.jsonl", R"({"type":"user","message":{"content":"go"}})" "\n" + overlong + "\"}\n" +
                                    R"({"type":"assistant","message":{"stop_reason":"tool_use","content":[]}})" "\n");
    const auto ran = live();
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "* working Claude Code — \n") << "the pipe is passed over, the 17 MiB title is not read";
}

}  // namespace
}  // namespace liveCommandTest
