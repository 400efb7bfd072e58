// Who may stop what, decided over fixed process tables.

#include "VantorCore/Actions/AIProcessControl.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace aIProcessControlPlanTest {
namespace {

// Builds a fixed process table and checks which pids a stop request may target, without signalling
// anything. The helpers turn short rows into full readings, the fixture classifies them for the
// tool at pid 90 and user 1000, and each test asks for a plan. A plan carries either an answer,
// which is a refusal or an unknown pid, or a list of targets in signalling order. The asker is an
// agent's pid, the unknown agent, or nothing at all, which stands for the owner.
constexpr std::uint32_t mine = 1000;
constexpr std::int32_t self = 90;  // the asking tool; its parent is the agent 500

// Fills a whole reading from a few values. Empty arguments fall back to the path, and argument
// zero is the text before the first space: "node /srv/mcp-server.js" gives "node", while a string
// without a space is kept whole because find returns npos. The start time is offset by the pid, so
// no two rows of the table share one.
ProcessReading proc(std::int32_t pid, std::int32_t ppid, std::string name, std::string path,
                    std::string arguments = {}, std::uint32_t uid = mine) {
    std::string shown = arguments.empty() ? path : arguments;
    // Designated initializers must follow the declaration order of ProcessReading, so a field
    // moved there has to move here too.
    return ProcessReading{.pid = pid,
                          .ppid = ppid,
                          .uid = uid,
                          .name = name,
                          .path = path,
                          .arguments = shown,
                          .startTime = 1'700'000'000 + static_cast<std::uint64_t>(pid),
                          .commandName = name.substr(0, 15),
                          .argumentZero = shown.substr(0, shown.find(' ')),
                          .cpuNanos = {},
                          .footprintBytes = {},
                          .residentBytes = {},
                          .diskReadBytes = {},
                          .diskWriteBytes = {},
                          .responsiblePid = pid,
                          .readyThreads = {},
                          .privateBytes = {},
                          .nestedPidNamespace = {}};
}

// Pids 500 and 600 carry this command name, which is what makes them agents in these tests.
VantorConfig agentsConfig() {
    VantorConfig config;
    config.agentCommands = {"fake-agent"};
    return config;
}

// Two agent sessions (500 and 600) with their work, a guest job, an orphan whose agent
// 400 has gone, an owner's app and another user's process.
std::vector<ProcessReading> machine() {
    return {
        proc(1, 0, "init", "/usr/lib/systemd/systemd", "/sbin/init", 0),
        proc(500, 1, "fake-agent", "/usr/local/bin/fake-agent"),
        proc(self, 500, "tavvan", "/usr/local/bin/tavvan"),
        proc(510, 500, "make", "/usr/bin/make"),
        proc(511, 510, "cc", "/usr/bin/cc"),
        proc(512, 511, "cc1", "/usr/lib/gcc/cc1"),
        proc(513, 510, "node", "/usr/bin/node", "node /srv/mcp-server.js"),
        proc(514, 513, "sleep", "/usr/bin/sleep"),
        proc(515, 510, "ld", "/usr/bin/ld", "", mine + 1),
        proc(600, 1, "fake-agent", "/usr/local/bin/fake-agent"),
        proc(610, 600, "swift", "/usr/bin/swift"),
        proc(700, 1, "runner", "/usr/bin/runner"),
        proc(800, 1, "xcodebuild", "/usr/bin/xcodebuild"),
        proc(900, 1, "vim", "/usr/bin/vim"),
        proc(950, 1, "sshd", "/usr/sbin/sshd", "", 0),
    };
}

// The member order matters: the lineage is initialised from the classifier's readings, so the
// classifier must be declared first.
struct Fixture {
    Classifier classifier;
    // Remembers that 800 was started by agent 400. The process table can't show this, since 800
    // now hangs under init and 400 has no row.
    VantorStore::Lineage lineage;

    Fixture()
        : classifier(agentsConfig(), table(), self, /*guests=*/{700}, mine),
          lineage{{processKey(classifier.readings.at(800)), 400}} {}

    static ProcessMap table() {
        ProcessMap map;
        for (const ProcessReading& r : machine()) map[r.pid] = r;
        return map;
    }

    // Takes the asker before the children flag, the reverse of the order in
    // AIProcessControl::plan, so check the arguments when calling either one.
    AIProcessControl::StopPlan plan(std::int32_t pid, std::optional<std::int32_t> byAgent, bool children = false) const {
        return AIProcessControl::plan(pid, children, byAgent, classifier, lineage);
    }
};

TEST(AIProcessControlPlan, UnknownPidsAreAnsweredBeforeAnythingElse) {
    Fixture f;
    // 4242 has no row in the table. 0 and -1 can't name a single process, and kill would read them
    // as a whole group or every process it may reach.
    for (std::int32_t pid : {4242, 0, -1}) {
        AIProcessControl::StopPlan plan = f.plan(pid, std::nullopt);
        ASSERT_TRUE(plan.answer) << pid;
        // Both pid lists stay empty here, whereas a refusal of an existing process lists its pid
        // as still running.
        EXPECT_EQ(*plan.answer, (StopResult{false, "No process with pid " + std::to_string(pid) + ".", {}, {}}));
        EXPECT_TRUE(plan.targets.empty());
    }
}

TEST(AIProcessControlPlan, SessionsOnlyStopTheirOwnWorkUnlessOrphanedOrAskedByTheOwner) {
    Fixture f;
    struct Case {
        std::int32_t pid;
        std::optional<std::int32_t> byAgent;
        bool allowed;
    } cases[] = {
        {510, 500, true},           {510, std::nullopt, true}, {510, 600, false},
        {610, 600, true},           {610, 500, false},         {800, 600, true},  // orphaned: anyone may
        {700, std::nullopt, true},  {700, 500, false},                           // guest job
        {800, AIProcessControl::unknownAgent, true},  {510, AIProcessControl::unknownAgent, false},
        {610, AIProcessControl::unknownAgent, false}, {700, AIProcessControl::unknownAgent, false},
    };
    for (const Case& c : cases) {
        AIProcessControl::StopPlan plan = f.plan(c.pid, c.byAgent);
        // An unset answer means the stop is allowed. The failure text prints the owner as 0.
        EXPECT_EQ(!plan.answer, c.allowed) << c.pid << " by " << c.byAgent.value_or(0);
        if (c.allowed) {
            EXPECT_EQ(plan.targets, std::vector<std::int32_t>{c.pid});
        }
    }
}

TEST(AIProcessControlPlan, RefusalsSayWhyAndNameTheRefusedPid) {
    Fixture f;
    struct Case {
        std::int32_t pid;
        std::optional<std::int32_t> byAgent;
        std::string message;
    } cases[] = {
        {610, 500,
         "Refused to stop swift (pid 610): it belongs to another live AI session (agent pid 600). Do not disturb it; "
         "wait_for_capacity or ask the owner."},
        {700, 500,
         "Refused to stop runner (pid 700): it belongs to another live AI session (agent pid ?). Do not disturb it; "
         "wait_for_capacity or ask the owner."},
        {500, std::nullopt, "Refused to stop fake-agent (pid 500): it is an AI tool itself (agent CLI or AI app)."},
        {513, std::nullopt,
         "Refused to stop node (pid 513): it is an MCP server or part of the process chain running this tool."},
        {self, 500, "Refused to stop tavvan (pid 90): it is an MCP server or part of the process chain running this tool."},
        {900, std::nullopt,
         "Refused to stop vim (pid 900): it is the owner's app/process, not started by an AI agent. Propose it with "
         "suggest_quit_apps instead."},
        {950, std::nullopt, "Refused to stop sshd (pid 950): it is a system process or belongs to another user."},
        {515, std::nullopt, "Refused to stop ld (pid 515): it is a system process or belongs to another user."},
        {1, std::nullopt, "Refused to stop init (pid 1): it is a system process or belongs to another user."},
    };
    for (const Case& c : cases) {
        AIProcessControl::StopPlan plan = f.plan(c.pid, c.byAgent);
        ASSERT_TRUE(plan.answer) << c.pid;
        // The last list holds the pids still running, so a refused process is reported there and
        // never as stopped.
        EXPECT_EQ(*plan.answer, (StopResult{false, c.message, {}, {c.pid}}));
        EXPECT_TRUE(plan.targets.empty());
    }
}

TEST(AIProcessControlPlan, ChildrenComeBeforeTheirParentsAndOnlyQualifyingOnes) {
    Fixture f;
    // 510 has 511 (with 512), the MCP server 513 (with 514) and another user's 515.
    AIProcessControl::StopPlan plan = f.plan(510, 500, /*children=*/true);
    ASSERT_FALSE(plan.answer);
    // 513 and 515 are left out, but the walk still goes through 513 and reaches its child 514. 512
    // comes before its parent 511, and the requested 510 comes last.
    EXPECT_EQ(plan.targets, (std::vector<std::int32_t>{512, 511, 514, 510}));

    EXPECT_EQ(f.plan(510, 500, false).targets, std::vector<std::int32_t>{510});
}

TEST(AIProcessControlPlan, ParentLinksThatFormACycleEndTheWalk) {
    // A pid reused while the table was read can make the guest job's root the child of
    // its own grandchild: 700 -> 701 -> 702 -> 700.
    ProcessMap map = Fixture::table();
    map[701] = proc(701, 700, "bash", "/usr/bin/bash");
    map[702] = proc(702, 701, "make", "/usr/bin/make");
    // Closes the loop. A walk that didn't remember visited pids would go round it forever.
    map[700].ppid = 702;
    Classifier classifier(agentsConfig(), map, self, {700}, mine);
    // The owner asks and the lineage is empty, so the guest entry for 700 is what allows the stop.
    AIProcessControl::StopPlan plan = AIProcessControl::plan(700, true, std::nullopt, classifier, {});
    ASSERT_FALSE(plan.answer);
    // Each pid appears once, and the root still comes last although it is also a child of 702.
    EXPECT_EQ(plan.targets, (std::vector<std::int32_t>{702, 701, 700}));
}

}  // namespace

}  // namespace aIProcessControlPlanTest
