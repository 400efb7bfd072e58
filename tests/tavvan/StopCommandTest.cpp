// tavvan stop: the PID argument, and what the tool's stop allows the owner and agents.

#include "ChildProcess.hpp"
#include "Platform/ProcessSignals.hpp"
#include "tavvan/FakeAgent.hpp"
#include "tavvan/ToolStore.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

namespace stopCommandTest {
using namespace tavvantest;

// If the fixture cannot be read, the fallback text makes the comparisons fail with a message that
// names the cause.
std::string usage() {
    return Files::read(std::filesystem::path(TAVRIN_FIXTURES) / "tavvan" / "usage.txt").value_or("usage fixture missing");
}

// A PID must be decimal digits to its end, so "0x10" and "12abc" fail despite their leading
// digits. With "--force" first, the option stands where the PID belongs, and 99999999999 is beyond
// a 32-bit pid, whose largest value is 2147483647.
TEST(StopCommand, WithoutADecimalPidPrintsTheUsageAndEndsWith2) {
    ToolStore store;
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"stop"}, {"stop", "abc"}, {"stop", "0x10"}, {"stop", "12abc"}, {"stop", ""}, {"stop", "--force", "123"},
             {"stop", "99999999999"}}) {
        Ran ran = store.run(arguments);
        EXPECT_EQ(ran.status, 2) << arguments.back();
        EXPECT_EQ(ran.out, usage()) << arguments.back();
    }
}

// These do parse as numbers, so the status is 1 and not the usage error's 2. To kill(), 0 means
// the caller's process group and -1 every process it may signal, so neither may get that far.
TEST(StopCommand, PidsNoProcessHoldsAreAnsweredWithoutASignal) {
    ToolStore store;
    const std::string reaped = std::to_string(reapedPid());
    for (const std::string& pid : {std::string("0"), std::string("-1"), reaped}) {
        Ran ran = store.run({"stop", pid, "--force"});
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.out, "No process with pid " + pid + ".\n");
    }
    EXPECT_FALSE(store.holds("actions.jsonl"));
}

TEST(StopCommand, RefusesWhatNoAgentStartedAndTheToolsOwnChain) {
    ToolStore store;
    // A direct child of the test with no agent above it, which makes it count as the owner's
    // process.
    ChildGuard owners = startChild([] {
        ::execl("/bin/sleep", "sleep", "120", static_cast<char*>(nullptr));
        return 127;
    });
    ::usleep(100 * 1000);
    Ran app = store.run({"stop", std::to_string(owners)});
    EXPECT_EQ(app.status, 1);
    EXPECT_EQ(app.out, "Refused to stop sleep (pid " + std::to_string(owners) +
                           "): it is the owner's app/process, not started by an AI agent. Propose it with "
                           "suggest_quit_apps instead.\n");
    // The refused process must still exist afterwards; the test then kills and reaps it itself.
    EXPECT_TRUE(ProcessSignals::startTicks(owners).has_value());
    ::kill(owners, SIGKILL);
    waitChild(owners);

    // The test program started the tool, so its own pid is part of the tool's process chain.
    Ran chain = store.run({"stop", std::to_string(::getpid())});
    EXPECT_EQ(chain.status, 1);
    EXPECT_NE(chain.out.find("it is an MCP server or part of the process chain running this tool."), std::string::npos)
        << chain.out;
    EXPECT_FALSE(store.holds("actions.jsonl"));
}

TEST(StopCommand, TheOwnerStopsATaskAnAgentStartedWithTermOrWithKillWhenForced) {
    // Each round needs its own agent, because the first stop ends the task. Its own store keeps
    // the SIGTERM entry out of the log searched for SIGKILL.
    for (const auto& [force, signal] : {std::pair{false, "SIGTERM"}, std::pair{true, "SIGKILL"}}) {
        ToolStore store;
        FakeAgent agent;
        ASSERT_GT(agent.task(), 0);
        std::vector<std::string> arguments{"stop", std::to_string(agent.task())};
        if (force) arguments.emplace_back("--force");
        Ran ran = store.run(arguments);
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.out, std::string("Sent ") + signal + " to 1 process(es); 1 exited.\n");
        EXPECT_TRUE(taskEnds(agent.task()));
        const std::string log = Files::read(store.dir() / "actions.jsonl").value_or("");
        EXPECT_NE(log.find("stop_ai_process"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string(signal) + "; tavvan stop (CLI)"), std::string::npos) << log;
        EXPECT_NE(log.find("\"owner\""), std::string::npos) << log;
    }
}

// The caller runs under a different agent than the task's, and that one is still alive. The
// refusal names its pid, and the task must survive.
TEST(StopCommand, AnAgentMayNotStopTheTaskOfAnotherLiveSession) {
    ToolStore store;
    FakeAgent other;
    ASSERT_GT(other.task(), 0);
    Ran ran = store.runUnderAgent({"stop", std::to_string(other.task())});
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.out, "Refused to stop sleep (pid " + std::to_string(other.task()) +
                           "): it belongs to another live AI session (agent pid " + std::to_string(other.agent()) +
                           "). Do not disturb it; wait_for_capacity or ask the owner.\n");
    EXPECT_TRUE(ProcessSignals::startTicks(other.task()).has_value());
}

}  // namespace

}  // namespace stopCommandTest
