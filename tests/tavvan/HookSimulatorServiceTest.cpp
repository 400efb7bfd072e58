// Shell commands that would stop the shared simulator service are refused with the one
// text, after the devices the same command boots have been recorded for the agent.

#include "HookFixture.hpp"
#include "VantorCore/Simulators/SimLedger.hpp"
#include "tavvan/Hook.hpp"

#include <gtest/gtest.h>

namespace tavvantest {
namespace {

// Each refusal is compared whole against this text, so a change to a single character of the
// hook's wording has to be made here as well. The adjacent literals join into one string without
// line breaks.
const std::string refusal =
    "Tavrin Kelvane (D104): the simulator service CoreSimulator is shared by every AI session, Xcode and the owner; "
    "only the owner restarts it (Tavrin Kelvane → Очередь ИИ → «Перезапустить…»). Simulator jobs in the queue wait until it "
    "answers again: `tavvan simulators` says its state. Shut down only devices you booted yourself "
    "(`xcrun simctl shutdown UDID`).";

TEST(HookSimulatorService, EveryFormOfStoppingTheServiceIsRefused) {
    HookStore store;
    store.status(LoadLevel::critical);
    // The forms differ in what surrounds the stopping word: sudo, an absolute path, an earlier
    // command before a semicolon, a process number taken from pgrep, and simctl with or without
    // xcrun.
    const std::vector<std::string> commands = {
        "killall -9 com.apple.CoreSimulator.CoreSimulatorService",
        "sudo killall CoreSimulatorService",
        "/usr/bin/pkill -f CoreSimulator",
        "cd x; pkill CoreSimulator",
        "launchctl kickstart -k gui/501/com.apple.CoreSimulator.CoreSimulatorService",
        "launchctl stop com.apple.CoreSimulator.CoreSimulatorService",
        "launchctl bootout gui/501/com.apple.CoreSimulator.CoreSimulatorService",
        "launchctl kill 9 gui/501/com.apple.CoreSimulator.CoreSimulatorService",
        "launchctl remove com.apple.CoreSimulator.CoreSimulatorService",
        "kill -9 $(pgrep CoreSimulatorService)",
        "xcrun simctl shutdown all",
        "simctl shutdown all",
    };
    for (const std::string& command : commands) {
        const Ran ran = store.hook(hookInput("PreToolUse", "Bash", command));
        // A refusal is an ordinary answer on standard output; the hook still exits with 0 and
        // writes nothing to standard error.
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.err, "");
        EXPECT_EQ(ran.out, refusalOutput(refusal)) << command;
    }
    EXPECT_FALSE(store.state()) << "a refusal does not touch the state file";
}

// Each input misses the refusal by one condition: a single device instead of all, the service's
// name without a stopping command, another tool, and another event.
TEST(HookSimulatorService, OrdinaryCommandsAndOtherToolsAreNotRefused) {
    HookStore store;
    store.status(LoadLevel::ok);
    for (const std::string& input :
         {hookInput("PreToolUse", "Bash", "xcrun simctl shutdown 0F1E2D3C-0000-4000-8000-000000000001"),
          hookInput("PreToolUse", "Bash", "echo CoreSimulator && ls"),
          hookInput("PreToolUse", "Write", "xcrun simctl shutdown all"),
          hookInput("UserPromptSubmit", "Bash", "xcrun simctl shutdown all")}) {
        EXPECT_EQ(store.hook(input).out, "") << input;
    }
}

TEST(HookSimulatorService, TheBootedDeviceIsRecordedBeforeTheRefusal) {
    HookStore store;
    store.status(LoadLevel::ok);
    // Run under an agent, because the claim checked below must carry that agent's process number.
    const Ran ran = store.hookUnderAgent(
        hookInput("PreToolUse", "Bash", "xcrun simctl boot \"iPhone 15 Pro\" && xcrun simctl shutdown all"));
    EXPECT_EQ(ran.out, refusalOutput(refusal));
    EXPECT_EQ(ran.err, "");
    const std::optional<SimLedger> ledger = SimLedger::load(store.dir());
    // The fatal checks come first: an empty optional or an empty claims list must end the test
    // before claims[0] is read.
    ASSERT_TRUE(ledger);
    ASSERT_EQ(ledger->claims.size(), 1u);
    EXPECT_EQ(ledger->claims[0].key, "iPhone 15 Pro");
    EXPECT_EQ(ledger->claims[0].agent, store.agentPid());
    EXPECT_NE(ledger->claims[0].boots, false) << "recorded as a boot";
}

// Covers the other quote style, a semicolon as separator and a bare simctl. Claims keep the order
// of the command, and the keys come without their quotes.
TEST(HookSimulatorService, BootsAreRecordedAlsoWhenTheCallGoesAhead) {
    HookStore store;
    store.status(LoadLevel::ok);
    const Ran ran = store.hookUnderAgent(hookInput("PreToolUse", "Bash", "xcrun simctl boot 'iPad Air'; simctl boot X1"));
    EXPECT_EQ(ran.status, 0);
    const std::optional<SimLedger> ledger = SimLedger::load(store.dir());
    ASSERT_TRUE(ledger);
    ASSERT_EQ(ledger->claims.size(), 2u);
    EXPECT_EQ(ledger->claims[0].key, "iPad Air");
    EXPECT_EQ(ledger->claims[1].key, "X1");
}

TEST(HookSimulatorService, A200KBCommandIsAnsweredWithoutACrash) {
    HookStore store;
    store.status(LoadLevel::ok);
    // The piece is 46 characters long, so the loop stops after 4453 rounds at 204838 characters,
    // just past 200 KB.
    std::string command;
    while (command.size() < 200 * 1024) command += "kill launchctl simctl boot CoreSimulator make ";
    const Ran ran = store.hook(hookInput("PreToolUse", "Bash", command));
    // Only the exit status and standard error are checked; whether such a command is refused is
    // left open.
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
}

}  // namespace
}  // namespace tavvantest
