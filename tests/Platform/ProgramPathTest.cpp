/*
 * Puts files of the same name in two temporary folders and checks which one ProgramPath::find
 * picks from a colon-separated list.
 */
#include "Platform/ProgramPath.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(ProgramPath, FindsTheFirstExecutableInAbsoluteFolders) {
    TestFolder dir;
    std::filesystem::create_directories(dir / "a");
    std::filesystem::create_directories(dir / "b");
    std::ofstream(dir / "a/tool") << "#!/bin/sh\n";  // not executable
    std::ofstream(dir / "b/tool") << "#!/bin/sh\n";
    std::filesystem::permissions(dir / "b/tool", std::filesystem::perms::owner_all);
    std::string path = "relative:" + (dir / "a").string() + ":" + (dir / "b").string();
    EXPECT_EQ(ProgramPath::find("tool", path.c_str()), (dir / "b/tool").string());
    EXPECT_EQ(ProgramPath::find("missing", path.c_str()), "");
    // From folder a this path does lead to an executable, so the empty answer comes from the name
    // holding a slash, not from a missing file.
    EXPECT_EQ(ProgramPath::find("../b/tool", path.c_str()), "");
    EXPECT_EQ(ProgramPath::find("tool", nullptr), "");
    EXPECT_EQ(ProgramPath::find("sh", "/bin:/usr/bin").empty(), false);
}

}  // namespace
