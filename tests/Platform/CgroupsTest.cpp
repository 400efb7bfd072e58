/*
 * Checks cgroup lookups, paths and writes on plain files in a test folder that is passed in as the
 * root, and the request for a new scope as a list of arguments. No test needs a real cgroup.
 */
#include "Platform/Cgroups.hpp"
#include "Platform/UserScope.hpp"

#include "TestFolder.hpp"

#include <fstream>
#include <gtest/gtest.h>

TEST(Cgroups, TheCgroupOfAProcessIsItsVersionTwoLine) {
    TestFolder folder;
    std::filesystem::create_directories(folder / "proc/42");
    std::filesystem::create_directories(folder / "proc/43");
    std::ofstream(folder / "proc/42/cgroup") << "12:cpu,cpuacct:/user.slice\n0::/user.slice/user-1000.slice/app.slice/x.scope\n";
    std::ofstream(folder / "proc/43/cgroup") << "4:memory:/a\n";
    const Cgroups::Roots roots{folder / "cgroup", folder / "proc"};
    // The "0::" line is the version two one and is found although another comes first. Process 43
    // has only a version one line and 44 has no file, so both give nothing.
    EXPECT_EQ(Cgroups::of(roots, 42), "/user.slice/user-1000.slice/app.slice/x.scope");
    EXPECT_EQ(Cgroups::of(roots, 43), std::nullopt);
    EXPECT_EQ(Cgroups::of(roots, 44), std::nullopt);
    EXPECT_EQ(Cgroups::of(roots, -1), std::nullopt);
}

TEST(Cgroups, PathsStayUnderTheRoot) {
    EXPECT_EQ(Cgroups::folder("/sys/fs/cgroup", "/a/b.scope"), "/sys/fs/cgroup/a/b.scope");
    EXPECT_EQ(Cgroups::folder("/sys/fs/cgroup", "/"), "/sys/fs/cgroup/");
    // A path must start with "/" and have no "." or ".." as a part.
    for (const char* bad : {"a/b", "/a/../../etc", "/./a", ""}) {
        EXPECT_THROW(Cgroups::folder("/sys/fs/cgroup", bad), Cgroups::CgroupError) << bad;
    }
}

TEST(Cgroups, WritingNeedsTheSettingToExist) {
    TestFolder folder;
    std::filesystem::create_directories(folder / "g");
    EXPECT_THROW(Cgroups::write(folder.path(), "/g", "cpu.weight", "1"), Cgroups::CgroupError);
    EXPECT_THROW(Cgroups::move(folder.path(), "/g", 0), Cgroups::CgroupError);
    // Once the file exists, the same move goes through, and the pid written is read back as the
    // group's only member.
    std::ofstream(folder / "g/cgroup.procs") << "";
    Cgroups::move(folder.path(), "/g", 77);
    EXPECT_EQ(Cgroups::processes(folder.path(), "/g"), (std::vector<pid_t>{77}));
    EXPECT_TRUE(Cgroups::exists(folder.path(), "/g"));
}

TEST(UserScope, AsksTheServiceManagerForADelegatedScopeHoldingTheProcess) {
    const std::vector<std::string> args = UserScope::startArguments("tavrin.scope", 321);
    // The signature asks for a name, a mode, a list of properties and a second list. "3" counts
    // the properties, each given as name, type and value: "PIDs", "au", then one number, 321. The
    // last "0" is the empty second list.
    const std::vector<std::string> expected{"--user", "--timeout=10", "call", "org.freedesktop.systemd1",
                                            "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager",
                                            "StartTransientUnit", "ssa(sv)a(sa(sv))", "tavrin.scope", "fail", "3",
                                            "PIDs", "au", "1", "321", "Delegate", "b", "true", "Description", "s",
                                            "Tavrin Kelvane background priority", "0"};
    EXPECT_EQ(args, expected);
    // An empty program path and a program that exits with a failure both end in the same error.
    EXPECT_THROW(UserScope::start("", "x.scope", 321, {}), Cgroups::CgroupError);
    EXPECT_THROW(UserScope::start("/bin/false", "x.scope", ::getpid(), {}), Cgroups::CgroupError);
}
