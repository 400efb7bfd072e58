// Stopping real processes: what is signalled, in which order, what is logged.

#include "VantorCore/Actions/AIProcessControl.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include "ProcessFamily.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace aIProcessControlStopTest {
namespace {

// Runs the stop action against small trees of real forked processes, then compares the result, the
// surviving members and the action log. Members are addressed by their index in the family, with
// the agent at 0 and its work below it. Most tests go through the full path from reading the
// processes to signalling them, while one hands a prepared table straight to the signalling step
// to imitate a reused pid. Each test has its own store folder, so the log it reads holds just its
// own actions.
constexpr uid_t nobody = 65534;

VantorConfig agentsConfig() {
    VantorConfig config;
    config.agentCommands = {"fake-agent"};
    return config;
}

class StopTest : public ::testing::Test {
protected:
    // Passes a fixed reason, which the log tests expect to find again after the signal name.
    // Leaving out the agent makes the request the owner's.
    StopResult stop(std::int32_t pid, bool force = false, bool children = false,
                    std::optional<std::int32_t> byAgent = std::nullopt) {
        return AIProcessControl::stop(pid, force, children, "test reason", byAgent, agentsConfig(), store.path());
    }
    // The logged actions, oldest first.
    std::vector<VantorStore::Action> logged() {
        // The newest action comes first from the store, so the list is reversed to compare it with
        // the order of signalling. The limit of 100 is far above what any test here logs.
        std::vector<VantorStore::Action> actions = VantorStore::recentActions(store / "actions.jsonl", 100);
        std::reverse(actions.begin(), actions.end());
        return actions;
    }
    std::vector<std::int32_t> loggedPids() {
        std::vector<std::int32_t> pids;
        for (const VantorStore::Action& action : logged()) pids.push_back(action.pid);
        return pids;
    }

    TestFolder store;
};

TEST_F(StopTest, TheOwnerStopsATaskAndEachSignalledPidIsLogged) {
    ProcessFamily family({{-1, "fake-agent"}, {0, "fake-task"}});
    StopResult result = stop(family.pid(1));
    EXPECT_EQ(result, (StopResult{true, "Sent SIGTERM to 1 process(es); 1 exited.", {family.pid(1)}, {}}));
    EXPECT_FALSE(family.alive(1));
    // Stopping a task must leave its parent agent running.
    EXPECT_TRUE(family.alive(0));

    std::vector<VantorStore::Action> actions = logged();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].actor, "owner");
    EXPECT_EQ(actions[0].kind, "stop_ai_process");
    EXPECT_EQ(actions[0].pid, family.pid(1));
    EXPECT_FALSE(actions[0].name.empty());
    EXPECT_EQ(actions[0].detail, "SIGTERM; test reason");
}

TEST_F(StopTest, AnAgentStopsItsOwnSessionsWorkButNotAnotherLiveSessions) {
    ProcessFamily family({{-1, "fake-agent"}, {0, "fake-task"}, {0, "fake-task"}});
    const std::int32_t agent = family.pid(0);
    // Only has to differ from the real agent's pid, so that the request comes from a different
    // session.
    const std::int32_t otherAgent = agent + 1'000'000;

    StopResult refused = stop(family.pid(1), false, false, otherAgent);
    EXPECT_FALSE(refused.ok);
    // The members are forks that never exec, so the message names the test binary and not
    // "fake-task".
    EXPECT_EQ(refused.message, "Refused to stop " + std::string("VantorCoreTests") + " (pid " +
                                   std::to_string(family.pid(1)) + "): it belongs to another live AI session (agent pid " +
                                   std::to_string(agent) + "). Do not disturb it; wait_for_capacity or ask the owner.");
    EXPECT_TRUE(refused.stopped.empty());
    EXPECT_EQ(refused.stillRunning, std::vector<std::int32_t>{family.pid(1)});
    EXPECT_TRUE(family.alive(1));
    // A refusal leaves no trace in the log, which records signals that were sent and not requests.
    EXPECT_TRUE(logged().empty());

    StopResult own = stop(family.pid(2), false, false, agent);
    EXPECT_TRUE(own.ok);
    EXPECT_EQ(own.stopped, std::vector<std::int32_t>{family.pid(2)});
    ASSERT_EQ(logged().size(), 1u);
    // A request with an agent pid is logged as "ai", one without as "owner".
    EXPECT_EQ(logged()[0].actor, "ai");
}

TEST_F(StopTest, TheAgentItselfAndThisToolAreRefusedUnsignalled) {
    ProcessFamily family({{-1, "fake-agent"}});
    StopResult agent = stop(family.pid(0));
    EXPECT_FALSE(agent.ok);
    EXPECT_NE(agent.message.find("it is an AI tool itself (agent CLI or AI app)."), std::string::npos);
    EXPECT_TRUE(family.alive(0));

    // The test process stands in for the tool here. If this were not refused, the test run would
    // end itself.
    StopResult tool = stop(static_cast<std::int32_t>(::getpid()));
    EXPECT_FALSE(tool.ok);
    EXPECT_NE(tool.message.find("it is an MCP server or part of the process chain running this tool."), std::string::npos);
    EXPECT_TRUE(logged().empty());
}

TEST_F(StopTest, AProcessThatIgnoresSigtermIsStillRunningAfterTheWaitAndForceEndsIt) {
    ProcessFamily family({{-1, "fake-agent"}, {0, "fake-task", /*ignoresTerm=*/true}});
    const std::int32_t task = family.pid(1);

    StopResult gentle = stop(task);
    // The result is ok although nothing exited: it says the request was carried out, and the two
    // pid lists say what became of the processes.
    EXPECT_TRUE(gentle.ok);
    EXPECT_TRUE(gentle.stopped.empty());
    EXPECT_EQ(gentle.stillRunning, std::vector<std::int32_t>{task});
    EXPECT_EQ(gentle.message, "Sent SIGTERM to 1 process(es); 0 exited. Still running: " + std::to_string(task) +
                                  " \u2014 call again with force=true if needed.");
    EXPECT_TRUE(family.alive(1));

    // SIGKILL can't be ignored or caught, so the same task ends now.
    StopResult forced = stop(task, /*force=*/true);
    EXPECT_EQ(forced, (StopResult{true, "Sent SIGKILL to 1 process(es); 1 exited.", {task}, {}}));
    std::vector<VantorStore::Action> actions = logged();
    // Both attempts are logged, including the one that had no effect.
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].detail, "SIGTERM; test reason");
    EXPECT_EQ(actions[1].detail, "SIGKILL; test reason");
}

TEST_F(StopTest, WithChildrenTheDeepestAreSignalledFirstAndTheRequestedPidLast) {
    // agent -> task -> child -> grandchild, and task -> second child.
    ProcessFamily family({{-1, "fake-agent"}, {0, "fake-task"}, {1, "fake-child"}, {2, "fake-grandchild"}, {1, "fake-child"}});
    StopResult result = stop(family.pid(1), false, /*children=*/true);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, "Sent SIGTERM to 4 process(es); 4 exited.");
    std::vector<std::int32_t> order = loggedPids();
    ASSERT_EQ(order.size(), 4u);
    // The log and the stopped list must agree in order, so the log can be read as the order of
    // signalling.
    EXPECT_EQ(result.stopped, order);
    // Gives a member's position in the log. A missing member would give 4, the size of the list.
    auto at = [&](size_t member) { return std::find(order.begin(), order.end(), family.pid(member)) - order.begin(); };
    // Only the grandchild and its parent are compared. Where the second child falls among them is
    // left open.
    EXPECT_LT(at(3), at(2));
    EXPECT_EQ(order.back(), family.pid(1));
    for (size_t member : {1u, 2u, 3u, 4u}) EXPECT_FALSE(family.alive(member)) << member;
    EXPECT_TRUE(family.alive(0));
}

TEST_F(StopTest, AnotherUsersProcessIsNeverSignalledNotEvenAsADescendant) {
    // The family member switches user with setuid, which an ordinary user may not do.
    if (::getuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    ProcessFamily family({{-1, "fake-agent"}, {0, "fake-task"}, {1, "fake-other", false, nobody}});

    StopResult direct = stop(family.pid(2));
    EXPECT_FALSE(direct.ok);
    EXPECT_NE(direct.message.find("it is a system process or belongs to another user."), std::string::npos);

    StopResult tree = stop(family.pid(1), false, /*children=*/true);
    // The foreign child is passed over without failing the request: its parent is still stopped,
    // and only that parent is logged.
    EXPECT_EQ(tree.stopped, std::vector<std::int32_t>{family.pid(1)});
    EXPECT_EQ(loggedPids(), std::vector<std::int32_t>{family.pid(1)});
    EXPECT_TRUE(family.alive(2));
}

TEST_F(StopTest, APidThatIsAnotherProcessByNowIsNeverSignalled) {
    ProcessFamily family({{-1, "fake-agent"}, {0, "fake-task"}, {0, "fake-task"}});
    // The table as read a moment ago: the second task's pid then belonged to an earlier
    // process (other start ticks).
    ProcessMap table;
    for (size_t member : {1u, 2u}) {
        ProcessReading reading;
        reading.pid = family.pid(member);
        reading.name = "task";
        // A pid together with its start ticks identifies one process, since the kernel hands out a
        // pid again after its process has gone.
        reading.startTicks = ProcessSignals::startTicks(family.pid(member)).value_or(0);
        table[reading.pid] = reading;
    }
    // One tick of difference is enough to make the recorded process a different one from the live
    // holder of the pid.
    table[family.pid(2)].startTicks += 1;

    // Skips the planning step, so the stale table reaches the check made just before signalling.
    StopResult result = AIProcessControl::carryOut({family.pid(1), family.pid(2)}, table, false, "test reason",
                                                   std::nullopt, store / "actions.jsonl");
    // The skipped pid is in neither list: it was not stopped, and the process that was meant is
    // not running any more. It appears only in the message.
    EXPECT_EQ(result, (StopResult{true,
                                  "Sent SIGTERM to 1 process(es); 1 exited. Not signalled: " + std::to_string(family.pid(2)) +
                                      " \u2014 ended while checking (the pid may now be another process).",
                                  {family.pid(1)},
                                  {}}));
    EXPECT_TRUE(family.alive(2));
    EXPECT_EQ(loggedPids(), std::vector<std::int32_t>{family.pid(1)});

    // Force doesn't bypass the identity check. With nothing signalled the result is still ok, and
    // the log file isn't even created.
    StopResult none = AIProcessControl::carryOut({family.pid(2)}, table, true, "r", 500, store / "other.jsonl");
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.message, "Sent SIGKILL to 0 process(es); 0 exited. Not signalled: " + std::to_string(family.pid(2)) +
                                " \u2014 ended while checking (the pid may now be another process).");
    EXPECT_FALSE(std::filesystem::exists(store / "other.jsonl"));
    EXPECT_TRUE(family.alive(2));
}

TEST_F(StopTest, UnknownAndNonPositivePidsAreAnsweredBeforeAnySignal) {
    // The child ends at once and is reaped by the wait below, which frees its pid. Left unreaped
    // it would stay in the process table as a zombie.
    pid_t gone = ::fork();
    // Leaves without running the exit handlers or flushing the buffers copied from the test
    // process.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    for (std::int32_t pid : {static_cast<std::int32_t>(gone), 0, -1}) {
        // Asked with force and children, the most far-reaching request, so a missed check would
        // show.
        EXPECT_EQ(stop(pid, true, true), (StopResult{false, "No process with pid " + std::to_string(pid) + ".", {}, {}}));
    }
    EXPECT_FALSE(std::filesystem::exists(store / "actions.jsonl"));
}

}  // namespace

}  // namespace aIProcessControlStopTest
