/*
 * Checks how a session of the claude agent gets its transcript and title from the conversation
 * files kept for its working folder. The fixture lays out a home with one project folder, and each
 * test fills it with .jsonl files of chosen ages before asking withTranscript. A NetTrailTitles
 * object remembers its answer for a session, so the order of writing files and asking matters, and
 * a test that wants a fresh lookup uses another pid.
 */
#include "tavvan/NetTrailTitles.hpp"

#include "SessionCore/Live/LiveSessions.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace netTrailTitlesTest {
namespace {

namespace fs = std::filesystem;

// A home with one project folder of Claude Code conversations for the working folder
// "my app.v2 é" (its name has blanks, dots and a non-ASCII letter).
class Titles : public ::testing::Test {
protected:
    // The working folder has to be made first, because canonical throws for a path that does not
    // exist. The project folder's name comes from the resolved path, while session() passes the
    // path as it was written.
    void SetUp() override {
        work_ = folder_ / "my app.v2 é";
        fs::create_directories(work_);
        conversations_ = folder_ / "home" / ".claude" / "projects" /
                         LiveSessions::projectFolderName(fs::canonical(work_).string());
        fs::create_directories(conversations_);
    }

    // A conversation whose modification time lies `age` in the past.
    void conversation(const std::string& id, const std::string& lines, std::chrono::minutes age) const {
        // The file is closed at the end of this statement. If it were still open when its time is
        // set below, the late write would make it new again.
        std::ofstream(conversations_ / (id + ".jsonl")) << lines;
        fs::last_write_time(conversations_ / (id + ".jsonl"), fs::file_time_type::clock::now() - age);
    }

    // Equal arguments give equal sessions, which is how a test asks twice about the same one.
    NetTrailSession session(const char* agent = "claude", std::int32_t pid = 10) const {
        return NetTrailSession{agent, pid, 99, work_.string(), std::nullopt, std::nullopt};
    }

    TestFolder folder_;
    fs::path work_;
    fs::path conversations_;
};

TEST_F(Titles, TheNewestConversationNamesTheSessionAndStaysForItsLife) {
    conversation("old", R"({"type":"custom-title","customTitle":"Old talk"})" "\n", std::chrono::minutes(90));
    conversation("new", R"({"type":"custom-title","customTitle":"Trail check"})" "\n", std::chrono::minutes(5));
    conversation("notes", "", std::chrono::minutes(0));
    // Renaming keeps the modification time, so notes.txt is the newest file of the folder and is
    // passed over only for its ending.
    fs::rename(conversations_ / "notes.jsonl", conversations_ / "notes.txt");
    NetTrailTitles titles(folder_ / "home");
    NetTrailSession found = titles.withTranscript(session());
    EXPECT_EQ(found.transcript, "new");
    EXPECT_EQ(found.title, "Trail check");

    // A conversation begun later is not picked up for the same session; another is looked up.
    conversation("newer", R"({"type":"custom-title","customTitle":"Later"})" "\n", std::chrono::minutes(0));
    EXPECT_EQ(titles.withTranscript(session()).transcript, "new");
    EXPECT_EQ(titles.withTranscript(session("claude", 11)).transcript, "newer");
}

TEST_F(Titles, WithoutACustomTitleTheLastPromptOnOneLineElseClaudeCode) {
    // The doubled backslashes put the JSON escapes for a line break and a tab into the file. Runs
    // of blanks, breaks and tabs each become one blank: "Fix the build and then run " has 27
    // characters, and 33 of the 80 x's fill the title up to 60.
    const std::string prompt = "Fix   the build\\nand then\\trun " + std::string(80, 'x');
    conversation("p", R"({"type":"last-prompt","lastPrompt":")" + prompt + "\"}\n", std::chrono::minutes(1));
    NetTrailTitles titles(folder_ / "home");
    EXPECT_EQ(titles.withTranscript(session()).title, "Fix the build and then run " + std::string(33, 'x'));

    fs::remove(conversations_ / "p.jsonl");
    // A custom title of blanks counts as none, and there is no last prompt either, so the fixed
    // name remains. Pid 12 is used because the answer for pid 10 is already remembered.
    conversation("q", R"({"type":"custom-title","customTitle":"  "})" "\n", std::chrono::minutes(1));
    NetTrailSession untitled = titles.withTranscript(session("claude", 12));
    EXPECT_EQ(untitled.transcript, "q");
    EXPECT_EQ(untitled.title, "Claude Code");
}

// A codex session comes back unchanged although its folder has a conversation. A claude session
// whose folder has none loses the title it came with, so an outdated one is not carried on.
// Without a home there is nothing to look in.
TEST_F(Titles, OtherAgentsAndSessionsWithoutAConversationGoOnWithout) {
    conversation("c", R"({"type":"custom-title","customTitle":"T"})" "\n", std::chrono::minutes(1));
    NetTrailTitles titles(folder_ / "home");
    EXPECT_EQ(titles.withTranscript(session("codex")), session("codex"));
    NetTrailSession elsewhere = session();
    elsewhere.folder = (folder_ / "elsewhere").string();
    elsewhere.title = "stale";
    NetTrailSession found = titles.withTranscript(elsewhere);
    EXPECT_EQ(found.title, std::nullopt);
    EXPECT_EQ(found.transcript, std::nullopt);
    EXPECT_EQ(NetTrailTitles(std::nullopt).withTranscript(session()).transcript, std::nullopt);
}

}  // namespace
}  // namespace netTrailTitlesTest
