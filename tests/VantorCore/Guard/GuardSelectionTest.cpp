/*
 * Checks how processes are picked for guard actions, using hand-made process tables instead of
 * live ones. The tree shape comes from the pid and ppid given to each row. The early tests cover
 * the building blocks: filtering by category, recognising the app's own processes, and climbing or
 * descending a tree. The later ones cover the choices built on such trees, namely which one to
 * pause and which slowed one to release first. No state passes from one test to the next.
 */
#include "VantorCore/Guard/GuardSelection.hpp"

#include <gtest/gtest.h>

namespace guardSelectionTest {
namespace {

constexpr std::uint64_t GiB = 1073741824ULL;

// Pid 1 has no row in these tests, so a task with ppid 1 is the top of its tree. The category is
// aiTask unless the test changes it afterwards.
ProcessSample task(std::int32_t pid, std::int32_t ppid, std::uint64_t bytes = 0, std::string name = "node",
                   std::string path = "/usr/bin/node") {
    ProcessSample s;
    s.pid = pid;
    s.ppid = ppid;
    s.name = std::move(name);
    s.path = std::move(path);
    s.memoryBytes = bytes;
    s.category = ProcessCategory::aiTask;
    return s;
}

// Fixed instants keep the results independent of when the test runs; what matters is which one is
// earlier.
Date at(int minutes) { return Clock::fromSecondsSince1970(1'800'000'000.0 + minutes * 60.0); }

}  // namespace

// Pid 9 stands before pid 3 in the readings and must stay there: the filter drops the userApp row
// but does not sort the rest by pid.
TEST(GuardSelection, AITasksKeepOrderAndOnlyTheirCategory) {
    ProcessSample app = task(5, 1);
    app.category = ProcessCategory::userApp;
    const std::vector<ProcessSample> readings{task(9, 1), app, task(3, 1)};
    std::vector<std::int32_t> pids;
    for (const ProcessSample& s : GuardSelection::aiTasks(readings)) pids.push_back(s.pid);
    EXPECT_EQ(pids, (std::vector<std::int32_t>{9, 3}));
}

TEST(GuardSelection, OwnProcessesByToolNameAndBundlePath) {
    struct Case {
        std::string name, path;
        bool own;
    };
    // The tool name has to match in full, so tavvan2 is not own, while helper counts through its
    // bundle path alone. The bundle match is case sensitive, as the lower-case spelling shows.
    for (const Case& c : {Case{"tavvan", "/anywhere/tavvan", true}, Case{"tavvan2", "/usr/bin/tavvan2", false},
                          Case{"helper", "/Applications/Tavrin Kelvane.app/Contents/MacOS/helper", true},
                          Case{"old", "/Applications/Tavrin Vantor.app/Contents/MacOS/old", true},
                          Case{"x", "/Applications/tavrin kelvane.app/x", false},
                          Case{"Tavrin Kelvane", "/opt/tavrin/tavrin-kelvane", true},
                          Case{"tavrin-kelvane", "/opt/tavrin/tavrin-kelvane", true},
                          Case{"node", "/usr/bin/node", false}}) {
        EXPECT_EQ(GuardSelection::isOwnProcess(task(10, 1, 0, c.name, c.path)), c.own) << c.name << " " << c.path;
    }
}

// The climb ends at the last pid that has a row: 12 goes to 11, then to 10, whose parent 1 is not
// in the table. The unknown pid 99 is its own ancestor. In the loop of 20 and 21 the climb stops
// before returning to its start, so each one yields the other.
TEST(GuardSelection, TopAncestorClimbsWithinTheTableAndStopsOnLoops) {
    const std::vector<ProcessSample> list{task(10, 1), task(11, 10), task(12, 11), task(20, 21), task(21, 20)};
    const auto table = GuardTables::pidTable(list);
    EXPECT_EQ(GuardSelection::topAncestor(list[2], table), 10);
    EXPECT_EQ(GuardSelection::topAncestor(12, table), 10);
    EXPECT_EQ(GuardSelection::topAncestor(99, table), 99);
    EXPECT_EQ(GuardSelection::topAncestor(20, table), 21);
    EXPECT_EQ(GuardSelection::topAncestor(21, table), 20);
}

TEST(GuardSelection, TreesUnderRoots) {
    const std::vector<ProcessSample> readings{task(10, 1),  task(11, 10), task(12, 11), task(13, 10),
                                              task(30, 40), task(50, 51), task(51, 50), task(60, 1)};
    EXPECT_TRUE(GuardSelection::trees({}, readings).empty());
    EXPECT_EQ(GuardSelection::trees({10}, readings), (std::set<std::int32_t>{10, 11, 12, 13}));
    EXPECT_EQ(GuardSelection::trees({60}, readings), (std::set<std::int32_t>{60}));
    // A root that exited leaves its orphans out.
    EXPECT_TRUE(GuardSelection::trees({40}, readings).empty());
    // 50 and 51 name each other as parent, so a walk that did not remember visited pids would not
    // end.
    EXPECT_EQ(GuardSelection::trees({50}, readings), (std::set<std::int32_t>{50, 51}));
    // Several roots give one merged set. Starting at 11 takes its child 12, but neither its parent
    // 10 nor its sibling 13.
    EXPECT_EQ(GuardSelection::trees({11, 60, 40}, readings), (std::set<std::int32_t>{11, 12, 60}));
}

TEST(GuardSelection, GuestOwnersGiveNestedRootsToTheSmallerRoot) {
    const std::vector<ProcessSample> readings{task(100, 1), task(300, 100), task(301, 300), task(200, 1),
                                              task(201, 200), task(400, 1)};
    EXPECT_TRUE(GuardSelection::guestOwners({}, readings).empty());
    // 300 is a root itself but sits under root 100, so it and its child 301 both go to 100. 400 is
    // under no root and 999 has no row, so neither gets an entry.
    const std::map<std::int32_t, std::int32_t> expected{{100, 100}, {300, 100}, {301, 100}, {200, 200}, {201, 200}};
    EXPECT_EQ(GuardSelection::guestOwners({300, 200, 100, 999}, readings), expected);
}

TEST(GuardSelection, PauseCandidateTakesTheHeaviestTreeFromOneGiB) {
    struct Case {
        const char* what;
        std::vector<ProcessSample> tasks;
        std::set<std::int32_t> excluding;
        // Root, name, pids and total bytes. The root can be absent from the pids: tavvan below
        // heads the tree, but as the app's own process it must not be stopped.
        std::optional<GuardSelection::PauseCandidate> expected;
    };
    // The limit is inclusive and applies to the whole tree: GiB / 2 plus GiB / 2 - 1 is one byte
    // short and gives nothing, while two halves qualify. Under root 20, 1 + 2 + 1 GiB beats the
    // lone 1 GiB of root 10.
    const std::vector<Case> cases{
        {"just below", {task(10, 1, GiB / 2), task(11, 10, GiB / 2 - 1)}, {}, std::nullopt},
        {"exactly one GiB", {task(11, 10, GiB / 2, "b"), task(10, 1, GiB / 2, "a")}, {},
         GuardSelection::PauseCandidate{10, "b", {10, 11}, GiB}},
        {"largest tree wins, named after its largest process",
         {task(10, 1, GiB), task(20, 1, GiB, "cargo"), task(21, 20, 2 * GiB, "rustc"), task(22, 21, GiB, "cc")},
         {}, GuardSelection::PauseCandidate{20, "rustc", {20, 21, 22}, 4 * GiB}},
        {"excluded root gives way to the next tree",
         {task(10, 1, 2 * GiB, "swift"), task(20, 1, 5 * GiB, "cargo")}, {20},
         GuardSelection::PauseCandidate{10, "swift", {10}, 2 * GiB}},
        {"next tree too small", {task(10, 1, GiB - 1), task(20, 1, 5 * GiB)}, {20}, std::nullopt},
        {"supervising tool is the root but not a pid",
         {task(5, 1, 0, "tavvan", "/usr/local/bin/tavvan"), task(6, 5, 3 * GiB, "xcodebuild")}, {},
         GuardSelection::PauseCandidate{5, "xcodebuild", {6}, 3 * GiB}},
        {"a bundled tool is never a candidate",
         {task(7, 1, 9 * GiB, "bundled", "/Applications/Tavrin Kelvane.app/Contents/Resources/bundled")}, {},
         std::nullopt},
        {"equal names: the first in list order",
         {task(10, 1, GiB, "first"), task(11, 10, GiB, "second")}, {},
         GuardSelection::PauseCandidate{10, "first", {10, 11}, 2 * GiB}},
        {"nothing", {}, {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(GuardSelection::pauseCandidate(c.tasks, c.excluding), c.expected) << c.what;
}

// Slowed pids are grouped by top ancestor, and the result holds slowed pids alone: in the last
// case 11 is returned without its root 10, which was not slowed. There 11 at minute 3 beats 77 at
// minute 2 and 21 at minute 1.
TEST(GuardSelection, ReleaseGroupGivesTheMostRecentlySlowedTreeFirst) {
    const std::vector<ProcessSample> tasks{task(10, 1), task(11, 10), task(20, 1), task(21, 20), task(30, 1)};
    EXPECT_TRUE(GuardSelection::releaseGroup(tasks, {}, {}).empty());
    // One tree slowed at 10:00, the other at 10:05: the later one first.
    EXPECT_EQ(GuardSelection::releaseGroup(tasks, {10, 11, 20, 21}, {{10, at(0)}, {11, at(0)}, {20, at(5)}, {21, at(9)}}),
              (std::set<std::int32_t>{20, 21}));
    // Without times: the larger root.
    EXPECT_EQ(GuardSelection::releaseGroup(tasks, {10, 11, 20, 21}, {}), (std::set<std::int32_t>{20, 21}));
    // A group without any time counts as slowed before every timed group.
    EXPECT_EQ(GuardSelection::releaseGroup(tasks, {10, 30}, {{10, at(0)}}), (std::set<std::int32_t>{10}));
    // A demoted pid that left the readings is a group of its own; the earliest time of a group counts.
    EXPECT_EQ(GuardSelection::releaseGroup(tasks, {11, 21, 77}, {{11, at(3)}, {21, at(1)}, {77, at(2)}}),
              (std::set<std::int32_t>{11}));
}

}  // namespace guardSelectionTest
