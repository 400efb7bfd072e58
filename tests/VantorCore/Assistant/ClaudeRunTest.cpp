// Runs of `claude` and finding it: the program's own folder first on its PATH, its two
// streams as one text, nothing to read on stdin; the folders it is installed to before PATH.

#include "ClaudeHome.hpp"
#include "TestFolder.hpp"

#include "VantorCore/Assistant/Integration.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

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

TEST(ClaudeRun, TheInstallFoldersComeBeforePath) {
    TestFolder folder;
    const fs::path home = folder / "home";
    ::setenv("HOME", home.c_str(), 1);
    write(folder / "path/claude", "#!/bin/sh\n", fs::perms(0755));
    ::setenv("PATH", (folder / "path").c_str(), 1);
    EXPECT_EQ(Integration::findClaude(), (folder / "path/claude").string());

    write(home / ".npm-global/bin/claude", "#!/bin/sh\n", fs::perms(0755));
    write(home / ".local/bin/claude", "not executable", fs::perms(0644));
    EXPECT_EQ(Integration::findClaude(), (home / ".npm-global/bin/claude").string());
    fs::permissions(home / ".local/bin/claude", fs::perms(0755));
    EXPECT_EQ(Integration::findClaude(), (home / ".local/bin/claude").string());
}

}  // namespace
}  // namespace claudeRunTest
