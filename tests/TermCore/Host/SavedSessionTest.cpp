/*
 * Tests what a saved session needs to come back: the command line to run again, the conversation
 * id of one of its processes, and the folder a process stands in. The command tests work on
 * strings alone, the conversation lookup reads JSON files written to a scratch home, and the
 * folder lookup is asked about real processes and about a fixture tree shaped like /proc.
 */
#include "TermCore/Host/SavedSession.hpp"

#include "ChildProcess.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace savedSessionTest {
namespace {

namespace fs = std::filesystem;

SavedSession withCommand(std::optional<std::string> command, std::optional<std::string> claude) {
    SavedSession s;
    s.id = "s1";
    s.command = std::move(command);
    s.claudeSession = std::move(claude);
    return s;
}

TEST(SavedSessionResume, ReplacesContinueAndResumeOptionsOfClaudeOnly) {
    struct Case {
        std::optional<std::string> command;
        std::optional<std::string> claude;
        std::optional<std::string> expected;
    };
    // With an id, the continue and resume options go, along with a value after them, and --resume
    // S is put at the end: claude -c -r old -c becomes claude --resume S. In claude --resume
    // --verbose the next word starts with a dash, so it is kept as an option of its own.
    const std::vector<Case> cases{
        {std::nullopt, "S", std::nullopt},
        {" \t\r\n ", "S", std::nullopt},
        {"  claude -c \n", std::nullopt, "claude -c"},
        {"  claude -c \n", "S", "claude --resume S"},
        {"claude --continue", "S", "claude --resume S"},
        {"claude -r old --model opus", "S", "claude --model opus --resume S"},
        {"claude --resume --verbose", "S", "claude --verbose --resume S"},
        {"claude -c -r old -c", "S", "claude --resume S"},
        {"claude   --model  'a b'", "S", "claude --model 'a b' --resume S"},
        {"/opt/bin/claude -r", "S", "/opt/bin/claude --resume S"},
        {"npm run dev", "S", "npm run dev"},
        {"claude-code -c", "S", "claude-code -c"},
    };
    for (const Case& c : cases) EXPECT_EQ(withCommand(c.command, c.claude).resumeCommand(), c.expected) << c.command.value_or("(none)");
}

TEST(SavedSessionResume, RecognisesClaudeByItsProgramName) {
    // Only the last path component of the first word decides, and case counts: the folder in
    // /claude/bin/node does not.
    const std::vector<std::pair<std::string, bool>> cases{
        {"", false},          {"   ", false},          {"claude", true},
        {"  claude -c", true}, {"/usr/local/bin/claude --help", true}, {"~/.local/bin/claude", true},
        {"Claude", false},    {"claude-code", false},  {"/claude/bin/node x", false},
    };
    for (const auto& [command, expected] : cases) EXPECT_EQ(SavedSession::isClaude(command), expected) << command;
}

TEST(SavedSessionClaude, TakesTheFirstProcessWithAConversation) {
    TestFolder home;
    fs::path sessions = home.path() / ".claude" / "sessions";
    fs::create_directories(sessions);
    auto write = [&](int pid, const std::string& text) { std::ofstream(sessions / (std::to_string(pid) + ".json")) << text; };
    // Files 11 to 14 each fail differently: an empty id, an array, a number for the id, and text
    // that is not JSON. Process 10 has no file.
    write(11, "{\"sessionId\": \"\"}");
    write(12, "[\"sessionId\"]");
    write(13, "{\"sessionId\": 7}");
    write(14, "not json");
    write(15, "{\"cwd\": \"/x\", \"sessionId\": \"third\"}");
    write(16, "{\"sessionId\": \"later\"}");

    // The order of the pids decides: 15 comes before 16 here, and the next check reverses them.
    EXPECT_EQ(SavedSession::claudeSessionOf({10, 11, 12, 13, 14, 15, 16}, home.path()), "third");
    EXPECT_EQ(SavedSession::claudeSessionOf({16, 15}, home.path()), "later");
    EXPECT_EQ(SavedSession::claudeSessionOf({10, 11, 12, 13, 14}, home.path()), std::nullopt);
    EXPECT_EQ(SavedSession::claudeSessionOf({}, home.path()), std::nullopt);
}

TEST(SavedSessionCwd, ReadsTheFolderALiveProcessStandsIn) {
    EXPECT_EQ(SavedSession::cwdOf(::getpid()), fs::current_path().string());
    EXPECT_EQ(SavedSession::cwdOf(reapedPid()), std::nullopt);
    EXPECT_EQ(SavedSession::cwdOf(0), std::nullopt);

    // A process whose folder was removed under it has no folder to come back to.
    TestFolder scratch;
    fs::path gone = scratch.path() / "gone dir";
    fs::create_directories(gone);
    // The child writes one byte once its folder is gone, so the parent does not look too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    ChildGuard child = startChild([&] {
        if (::chdir(gone.c_str()) != 0 || ::rmdir(gone.c_str()) != 0) return 2;
        char c = 'x';
        if (::write(ready[1], &c, 1) != 1) return 3;
        ::pause();
        return 0;
    });
    ::close(ready[1]);
    // The parent's write end is closed by now, so a child that exits early makes the read return 0
    // instead of blocking.
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    // Linux keeps the cwd link of such a process but adds " (deleted)" to its target, so the bare
    // link text would be no usable path.
    EXPECT_EQ(SavedSession::cwdOf(child), std::nullopt);
    ::kill(child, SIGKILL);
    waitChild(child);
}

TEST(SavedSessionCwd, FollowsTheLinkOfAFixtureTree) {
    TestFolder proc;
    fs::create_directories(proc.path() / "42");
    fs::create_directory_symlink(proc.path(), proc.path() / "42" / "cwd");
    // The second argument takes the place of /proc, so 42 is just a folder name here.
    EXPECT_EQ(SavedSession::cwdOf(42, proc.path()), proc.path().string());
    EXPECT_EQ(SavedSession::cwdOf(43, proc.path()), std::nullopt);
}

}  // namespace
}  // namespace savedSessionTest
