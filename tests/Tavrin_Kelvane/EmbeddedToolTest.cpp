/*
 * Checks where the embedded tool is looked for by adding candidates to a temporary folder one at a
 * time, the preferred place last, so each find shows which candidate wins.
 */
#include "Tavrin_Kelvane/Entry/EmbeddedTool.hpp"

#include "Platform/Files.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace embeddedToolTest {
namespace {

// Rewrites the file and sets its mode on each call, so a second call turns a file that was not
// runnable into one that is.
void executable(const std::filesystem::path& file, bool runnable = true) {
    ASSERT_TRUE(Files::createDirectories(file.parent_path()));
    ASSERT_TRUE(Files::writeAtomically(file, "#!/bin/sh\n"));
    ASSERT_EQ(::chmod(file.c_str(), runnable ? 0755 : 0644), 0);
}

TEST(EmbeddedTool, BesideTheProgramFirstThenTheBuildTreesOwn) {
    TestFolder dir;
    const auto program = dir / "Tavrin_Kelvane";
    ASSERT_TRUE(Files::createDirectories(program));
    EXPECT_EQ(EmbeddedTool::find(program), std::nullopt);

    executable(dir / "tavvan" / "tavvan", false);  // not executable: not the tool
    EXPECT_EQ(EmbeddedTool::find(program), std::nullopt);
    executable(dir / "tavvan" / "tavvan");
    EXPECT_EQ(EmbeddedTool::find(program), dir / "tavvan" / "tavvan");
    // The earlier candidate still exists, so this result proves the order.
    executable(program / "tavvan");
    EXPECT_EQ(EmbeddedTool::find(program), program / "tavvan");
    // A folder of that name is no tool.
    EXPECT_EQ(EmbeddedTool::find(dir.path()), std::nullopt);
}

}  // namespace
}  // namespace embeddedToolTest
