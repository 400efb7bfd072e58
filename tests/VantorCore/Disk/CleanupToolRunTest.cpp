/*
 * Runs small shell scripts through Cleanup::runTool and checks the single text that reports a
 * failure, the captured output, the deadline and the environment. Success is nullopt, so a caller
 * needs to test only one value. The scripts are written by fakeProgram into a folder of the test's
 * own.
 */
#include "VantorCore/Disk/CleanupToolRunner.hpp"

#include "../Actions/FakeProgram.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace cleanupToolRunTest {
namespace {

TEST(CleanupToolRun, TurnsEveryFailureIntoOneText) {
    TestFolder tools;
    const std::string ok = fakeProgram(tools.path(), "ok", "exit 0");
    const std::string bad = fakeProgram(tools.path(), "bad", "echo partial; echo noise >&2; exit 1");
    EXPECT_EQ(Cleanup::runTool(ok, {}), std::nullopt);
    // The text is the tool, a space, the arguments joined by spaces, and the result; without
    // arguments two spaces meet.
    EXPECT_EQ(Cleanup::runTool(bad, {}), bad + "  failed (1)");
    std::string output;
    EXPECT_EQ(Cleanup::runTool(bad, {"a", "b c"}, &output), bad + " a b c failed (1)");
    // Standard output is handed over even when the tool fails, and the noise from standard error
    // stays out of it.
    EXPECT_EQ(output, "partial\n");
    EXPECT_EQ(Cleanup::runTool("/nonexistent/tool", {"x"}), "/nonexistent/tool did not start");
}

// At the deadline a tool is first asked to end and killed only half a second later: one that
// cleans up on the request gets to, one that ignores it is killed. Both are "timed out".
TEST(CleanupToolRun, AToolPastItsDeadlineIsAskedToEndBeforeItIsKilled) {
    TestFolder tools;
    const std::string marks = (tools.path() / "marks").string();
    // The shell runs a trap only between commands, so the short sleeps let it react well within
    // the half second.
    const std::string tidy =
        fakeProgram(tools.path(), "tidy", "trap 'echo asked >> " + marks + "; exit 0' TERM; while :; do sleep 0.05; done");
    const std::string stubborn = fakeProgram(tools.path(), "stubborn", "trap '' TERM; while :; do sleep 0.05; done");
    for (const std::string& tool : {tidy, stubborn}) {
        EXPECT_EQ(Cleanup::runTool(tool, {}, nullptr, {}, 0.3), tool + "  timed out") << tool;
    }
    // If the script never got the request, there is no file, noted stays empty and the comparison
    // below fails.
    std::string noted;
    if (FILE* f = std::fopen(marks.c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, f)) noted = line;
        std::fclose(f);
    }
    EXPECT_EQ(noted, "asked\n");
}

TEST(CleanupToolRun, AddsToTheInheritedEnvironment) {
    TestFolder tools;
    const std::string show = fakeProgram(tools.path(), "show", "echo \"$ONE $TWO\"");
    ::setenv("ONE", "inherited", 1);
    ::setenv("TWO", "replaced", 1);
    std::string output;
    EXPECT_EQ(Cleanup::runTool(show, {}, &output, {{"TWO", "given"}}), std::nullopt);
    EXPECT_EQ(output, "inherited given\n");
}

}  // namespace
}  // namespace cleanupToolRunTest
