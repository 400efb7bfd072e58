/*
 * Runs real shell scripts through the tool runner and checks what they receive, what comes back
 * and what is left behind. Each script reports on its own surroundings by printing them or by
 * writing a process number to a file that the test reads afterwards. A run that finishes gives its
 * exit status and output, even for a status other than zero; one that cannot start or exceeds its
 * limit gives no result at all.
 */
#include "ChildProcess.hpp"
#include "TestFolder.hpp"
#include "VantorCore/Quota/AIQuotaReader.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace toolRunTest {
namespace {

namespace fs = std::filesystem;

// Writes to the same path each time, so a second call in a test replaces the script of the first.
// The script sits in its own "tools" folder, which makes the first entry of the PATH it sees
// predictable.
std::string tool(const TestFolder& folder, const std::string& body) {
    const fs::path path = folder / "tools/tool";
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
}

// Gives 0 when the file is missing or does not start with a number.
pid_t pidIn(const fs::path& file) {
    std::ifstream in(file);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

TEST(ToolRun, CleanEnvironmentOwnFolderAndEndOfFileOnInput) {
    TestFolder folder;
    ::setenv("ANTHROPIC_API_KEY", "secret", 1);
    ::setenv("ANTHROPIC_BASE_URL", "http://x", 1);
    ::setenv("MY_ANTHROPIC_KEY", "kept", 1);
    ::setenv("ANTHROPICKEY", "kept too", 1);
    // Without an end of file on its input, cat would wait until the limit and the run would fail.
    // The sort makes the order of the variables fixed.
    const std::string path = tool(folder, "cat; pwd; env | grep ANTHROPIC | sort; echo \"PATH=$PATH\"; exit 3");
    const auto ran = AIQuotaReader::runTool(path, {}, 10, folder / "store/quota-run", "/home/o");
    ASSERT_TRUE(ran);
    EXPECT_EQ(ran->status, 3);
    // Names that start with "ANTHROPIC_" are removed; the same letters without the underscore or
    // further inside a name are kept. The working folder did not exist before, so the run has to
    // create it.
    EXPECT_EQ(ran->output, (folder / "store/quota-run").string() + "\n" +
                               "ANTHROPICKEY=kept too\nMY_ANTHROPIC_KEY=kept\n"
                               "PATH=" + (folder / "tools").string() +
                               ":/home/o/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin\n");
}

TEST(ToolRun, ArgumentsGoThroughAndStandardErrorIsDropped) {
    TestFolder folder;
    // printf repeats its format for each argument, so "a b" followed by a single bar shows that
    // the argument was not split at the space.
    const std::string path = tool(folder, "printf '%s|' \"$@\"; echo oops >&2");
    const auto ran = AIQuotaReader::runTool(path, {"-p", "/usage", "a b"}, 10, folder / "run", folder.path());
    ASSERT_TRUE(ran);
    EXPECT_EQ(ran->status, 0);
    EXPECT_EQ(ran->output, "-p|/usage|a b|");
    const auto silent = AIQuotaReader::runTool(tool(folder, "exit 0"), {}, 10, folder / "run", folder.path());
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->output, "");
}

TEST(ToolRun, NothingIsLeftRunning) {
    TestFolder folder;
    // Past the limit, deaf to SIGTERM: killed, and the run fails.
    const std::string sleeper = tool(folder, "trap '' TERM; echo $$ > '" + (folder / "pid").string() + "'; echo partial; sleep 30");
    // The text printed before the limit is thrown away: a run cut short gives no result, not a
    // partial one.
    EXPECT_EQ(AIQuotaReader::runTool(sleeper, {}, 0.5, folder / "run", folder.path()), std::nullopt);
    EXPECT_TRUE(stopsRunning(pidIn(folder / "pid"), 1));

    // Done, but a program it started still holds its output: that one goes too.
    const std::string leaver =
        tool(folder, "sleep 30 & echo $! > '" + (folder / "child").string() + "'; echo done");
    // The background sleep inherits the script's output, so waiting for that output to close would
    // last up to the limit of 10 and lose a run that had already succeeded.
    const auto ran = AIQuotaReader::runTool(leaver, {}, 10, folder / "run", folder.path());
    ASSERT_TRUE(ran);
    EXPECT_EQ(ran->status, 0);
    EXPECT_TRUE(stopsRunning(pidIn(folder / "child"), 1));

    EXPECT_EQ(AIQuotaReader::runTool((folder / "missing").string(), {}, 5, folder / "run", folder.path()), std::nullopt);
}

}  // namespace
}  // namespace toolRunTest
