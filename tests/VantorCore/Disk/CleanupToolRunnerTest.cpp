/*
 * Runs standard system programs through Cleanup::runTool to pin down its failure texts, the
 * completeness of captured output and the way given variables join the inherited environment.
 */
#include "TestFolder.hpp"
#include "VantorCore/Disk/CleanupToolRunner.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace cleanupToolRunnerTest {
namespace {

namespace fs = std::filesystem;

TEST(CleanupToolRunner, EveryFailureIsOneText) {
    EXPECT_EQ(Cleanup::runTool("/bin/true", {}), std::nullopt);
    EXPECT_EQ(Cleanup::runTool("/bin/false", {}), "/bin/false  failed (1)");
    EXPECT_EQ(Cleanup::runTool("/bin/sh", {"-c", "exit 3"}), "/bin/sh -c exit 3 failed (3)");
    EXPECT_EQ(Cleanup::runTool("/no/such/tool", {"x"}), "/no/such/tool did not start");
    // The limit of 0.2 seconds ends a sleep of 300, so the test stays short.
    EXPECT_EQ(Cleanup::runTool("/bin/sleep", {"300"}, nullptr, {}, 0.2), "/bin/sleep 300 timed out");
}

TEST(CleanupToolRunner, OutputComesWholeAndTheEnvironmentIsAddedTo) {
    std::string output;
    // One MiB is more than a pipe normally holds, so the output has to be read while the tool
    // still runs, or the tool would block on writing. The bytes are zeros, so the length cannot
    // come from a terminator.
    EXPECT_EQ(Cleanup::runTool("/bin/sh", {"-c", "head -c 1048576 /dev/zero; echo 1>&2 noise"}, &output), std::nullopt);
    EXPECT_EQ(output.size(), 1048576u);
    ::setenv("CLEANUP_TOOL_KEPT", "kept", 1);
    ::setenv("CLEANUP_TOOL_REPLACED", "old", 1);
    // The shell expands the variables, not the runner, so the failure text shows them unexpanded.
    EXPECT_EQ(Cleanup::runTool("/bin/sh", {"-c", "echo $CLEANUP_TOOL_KEPT $CLEANUP_TOOL_REPLACED $CLEANUP_TOOL_NEW; exit 1"},
                               &output, {{"CLEANUP_TOOL_REPLACED", "new"}, {"CLEANUP_TOOL_NEW", "added"}}),
              "/bin/sh -c echo $CLEANUP_TOOL_KEPT $CLEANUP_TOOL_REPLACED $CLEANUP_TOOL_NEW; exit 1 failed (1)");
    // The string still held the MiB from the first call; only the new line is left, so output is
    // replaced, not appended to.
    EXPECT_EQ(output, "kept new added\n");
}

}  // namespace
}  // namespace cleanupToolRunnerTest
