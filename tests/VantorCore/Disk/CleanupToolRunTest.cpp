#include "VantorCore/Disk/CleanupToolRunner.hpp"

#include "../Actions/FakeProgram.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

namespace cleanupToolRunTest {
namespace {

TEST(CleanupToolRun, TurnsEveryFailureIntoOneText) {
    TestFolder tools;
    const std::string ok = fakeProgram(tools.path(), "ok", "exit 0");
    const std::string bad = fakeProgram(tools.path(), "bad", "echo partial; echo noise >&2; exit 1");
    EXPECT_EQ(Cleanup::runTool(ok, {}), std::nullopt);
    EXPECT_EQ(Cleanup::runTool(bad, {}), bad + "  failed (1)");
    std::string output;
    EXPECT_EQ(Cleanup::runTool(bad, {"a", "b c"}, &output), bad + " a b c failed (1)");
    EXPECT_EQ(output, "partial\n");
    EXPECT_EQ(Cleanup::runTool("/nonexistent/tool", {"x"}), "/nonexistent/tool did not start");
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
