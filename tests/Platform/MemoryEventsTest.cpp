/*
 * Covers the two steps towards a process's out-of-memory counts: groupOf() finds its cgroup in a
 * folder laid out like /proc, and parse() reads the counts from the text of memory.events.
 */
#include "Platform/MemoryEvents.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(MemoryEvents, CountsAreReadOnlyWhenBothAreThere) {
    using MemoryEvents::Counts;
    // Keys are matched whole, so oom_group_kill is not taken for either count. Their order is
    // free: oom_kill 4 before oom 5 still gives {5, 4}.
    EXPECT_EQ(MemoryEvents::parse("low 0\nhigh 2\nmax 9\noom 3\noom_kill 1\noom_group_kill 0\n"), (Counts{3, 1}));
    EXPECT_EQ(MemoryEvents::parse("oom_kill 4\noom 5"), (Counts{5, 4}));
    EXPECT_EQ(MemoryEvents::parse("oom 3\n"), std::nullopt);
    EXPECT_EQ(MemoryEvents::parse("oom x\noom_kill 1\n"), std::nullopt);
    EXPECT_EQ(MemoryEvents::parse(""), std::nullopt);
}

TEST(MemoryEvents, TheGroupIsTheUnifiedHierarchysLine) {
    TestFolder folder;
    struct Case {
        const char* file;
        std::optional<std::string> group;
    };
    // The unified hierarchy's line starts with "0::". A deleted group or a path with ".." in it
    // gives nothing.
    const Case cases[] = {
        {"12:memory:/old\n0::/user.slice/app.scope\n", "/user.slice/app.scope"},
        {"0::/\n", "/"},
        {"0::/gone (deleted)\n", std::nullopt},
        {"0::/a/../../etc\n", std::nullopt},
        {"4:memory:/only-v1\n", std::nullopt},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(folder / "7");
        std::ofstream(folder / "7" / "cgroup") << c.file;
        EXPECT_EQ(MemoryEvents::groupOf(folder.path(), 7), c.group) << c.file;
    }
    // Only process 7 has a folder here.
    EXPECT_EQ(MemoryEvents::groupOf(folder.path(), 8), std::nullopt);
    EXPECT_EQ(MemoryEvents::groupOf(folder.path(), 0), std::nullopt);
}

}  // namespace
