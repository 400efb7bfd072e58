#include "VantorCore/Readings/ZombieReport.hpp"

#include "TestFolder.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zombieReportTest {

namespace {

ProcFs::Stat entry(std::int32_t pid, std::int32_t ppid, const char* comm, char state = 'S') {
    ProcFs::Stat s;
    s.pid = pid;
    s.ppid = ppid;
    s.comm = comm;
    s.state = state;
    return s;
}

}  // namespace

TEST(ZombieReport, NoZombiesIsAnEmptyReport) {
    ZombieReport r = ZombieReport::summarize({entry(1, 0, "init"), entry(5, 1, "sh")});
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(r.parents.empty());
    EXPECT_EQ(Json::toJson(r, Json::Form::store), "{\"count\":0,\"parents\":[]}");
    EXPECT_EQ(ZombieReport::summarize({}), ZombieReport{});
}

TEST(ZombieReport, CountsAllAndNamesTheThreeBiggestParents) {
    std::vector<ProcFs::Stat> table;
    int next = 1000;
    const std::pair<std::int32_t, int> parents[] = {{10, 1}, {11, 4}, {12, 7}, {13, 2}, {14, 4}};
    for (auto [parent, zombies] : parents) {
        table.push_back(entry(parent, 1, ("p" + std::to_string(parent)).c_str()));
        for (int i = 0; i < zombies; ++i) table.push_back(entry(next++, parent, "z", 'Z'));
    }
    ZombieReport r = ZombieReport::summarize(table);
    EXPECT_EQ(r.count, 18);
    ASSERT_EQ(r.parents.size(), 3u);
    EXPECT_EQ(r.parents[0], (ZombieReport::Parent{12, "p12", 7}));
    EXPECT_EQ(r.parents[1].count, 4);
    EXPECT_EQ(r.parents[2].count, 4);
}

TEST(ZombieReport, ParentMissingFromTheTableIsNamedQuestionMark) {
    // The fixture holds a zombie of parent 100 and one whose parent 999 is not there.
    ZombieReport r = ZombieReport::read(std::filesystem::path(TAVRIN_FIXTURES) / "proc" / "table");
    EXPECT_EQ(r.count, 2);
    ASSERT_EQ(r.parents.size(), 2u);
    EXPECT_EQ(r.parents[0], (ZombieReport::Parent{100, "Tavrin Kelvane", 1}));
    EXPECT_EQ(r.parents[1], (ZombieReport::Parent{999, "?", 1}));
    EXPECT_EQ(ZombieReport::read("/nonexistent-proc-root"), ZombieReport{});
}

TEST(ZombieReport, TheProcessTableGivesTheSameReportWithoutReadingAgain) {
    // The table keeps each process's state; its report is the one a fresh read of the
    // same tree gives, the parent named by the kernel's command name.
    const std::filesystem::path root = std::filesystem::path(TAVRIN_FIXTURES) / "proc" / "table";
    TestFolder dir;
    ProcessTable::State state;
    ProcessTable::Source source;
    source.procRoot = root;
    source.hungFile = dir / "hung-v2.json";
    source.ownUid = 1000;
    source.state = &state;
    ProcessMap table = ProcessTable::read(2.0, source);
    ASSERT_EQ(table.at(100).name, "tavrin-kelvane");  // the executable's name, not the one reported
    EXPECT_EQ(table.at(201).state, 'Z');
    EXPECT_EQ(ZombieReport::of(table), ZombieReport::read(root));

    // A table that changed since: only what it holds counts, nothing is read.
    table.at(1).state = 'Z';
    table.erase(100);
    EXPECT_EQ(ZombieReport::of(table), (ZombieReport{3, {{0, "?", 1}, {100, "?", 1}, {999, "?", 1}}}));
    EXPECT_EQ(ZombieReport::of({}), ZombieReport{});
}

TEST(ZombieReport, RealUnreapedChildren) {
    // Two subshells exit while their parent becomes `sleep`, which never reaps them.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", "(exit 0)&(exit 0)& exec sleep 60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::optional<ZombieReport::Parent> found;
    for (int i = 0; i < 6000 && !found; ++i) {
        ZombieReport r = ZombieReport::read();
        for (const auto& p : r.parents) {
            if (p.pid == pid && p.count == 2 && p.name == "sleep") {
                found = p;
                EXPECT_GE(r.count, 2);
            }
        }
        if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(found);
}

}  // namespace zombieReportTest
