// Runs of `claude`: the program's own folder first on its PATH, its two streams as one
// text, nothing to read on stdin.

#include "ClaudeHome.hpp"
#include "TestFolder.hpp"

#include "VantorCore/Assistant/Integration.hpp"

#include <gtest/gtest.h>

namespace claudeRunTest {
namespace {

namespace fs = std::filesystem;
using claudeHome::write;

TEST(ClaudeRun, TheProgramFindsItsNeighboursAndReadsNothing) {
    TestFolder folder;
    const fs::path program = folder / "npm bin/claude";
    write(folder / "npm bin/node", "#!/bin/sh\necho node here\n", fs::perms(0755));
    write(program, "#!/bin/sh\nnode\necho \"err $1\" >&2\ncat\nexit 3\n", fs::perms(0755));
    const Integration::Ran ran = Integration::run(program.string(), {"x"}, 10);
    EXPECT_EQ(ran.status, 3);
    EXPECT_FALSE(ran.timedOut);
    EXPECT_EQ(ran.text, "node here\nerr x\n");
}

}  // namespace
}  // namespace claudeRunTest
