// The reminder of the session's own silent job: what it says, that it comes on any
// event of a calm machine, that it stamps "silent" and not "time", and its spacing.

#include "HookFixture.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tavvantest {
namespace {

constexpr std::int32_t placeholderAgent = 987654321;

// queue.json with a silent simulator job of the agent the hook runs under, and one
// ticket waiting behind it.
std::string queueTemplate() {
    QueueTicket silent = queuetest::running("S", 0);
    silent.created = silent.seen = Clock::now();
    silent.started = silent.created;
    silent.agent = placeholderAgent;
    silent.label = "build app";
    // 754 seconds are 12 minutes and 34 seconds; the reminder gives whole minutes, "12 min".
    silent.silentSeconds = 754;
    silent.needs = std::vector<std::string>{"simulator"};
    QueueTicket waiting = queuetest::waiting("W");
    waiting.created = waiting.seen = Clock::now();
    std::string text = *Json::toJson(std::vector<QueueTicket>{silent, waiting}, Json::Form::queue);
    const std::string number = std::to_string(placeholderAgent);
    // Only the first occurrence is replaced, which is enough because one ticket alone carries the
    // number. It stands unquoted in the JSON, so the pid put in later is a number too.
    text.replace(text.find(number), number.size(), "AGENT_PID");
    return text;
}

std::string reminder(const HookStore& store, const std::string& ending) {
    return store.leadingAdvice() + " Queue now: 1 running, 1 waiting. Your queued job «build app» (tavvan run, pid " +
           std::to_string(::getpid()) +
           ") has had no CPU, disk or output for 12 min (1 waiting behind it): check its log; if it is hung, stop it "
           "(kill_ai_process or tavvan stop PID) and find out why before running it again" +
           ending +
           " A simulator job whose simulator service does not answer is stopped with exit 69: do not rerun it then.";
}

TEST(HookSilentJob, RemindsOnACalmMachineAndSpacesTheReminders) {
    setSharedDefault(QueueGuardSettings::stopSilentKey, std::nullopt);
    HookStore store;
    store.status(LoadLevel::ok);
    const std::string input = hookInput("PreToolUse", "Read", "");
    const Ran first = store.hookUnderAgent(input, queueTemplate());
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.out,
              adviceOutput(reminder(store, "; Tavrin Kelvane stops it by itself after 30 min if another job waits for "
                                           "its slot."),
                           "PreToolUse"));
    nlohmann::json state = nlohmann::json::parse(store.state().value_or("null"));
    EXPECT_EQ(state["s1"]["time"], 0) << "a reminder is not a warning";
    EXPECT_EQ(state["s1"]["level"], "calm");
    EXPECT_NEAR(state["s1"]["silent"].get<double>(), Clock::secondsSince1970(Clock::now()), 60);

    EXPECT_EQ(store.hookUnderAgent(input, queueTemplate()).out, "") << "not again within 600 seconds";

    // Only "silent" is moved back past the 600 seconds. The next call is a prompt, which shows
    // that the spacing holds across events.
    state["s1"]["silent"] = state["s1"]["silent"].get<double>() - 601;
    store.writeState(state.dump());
    // With 0 the sentence about stopping the job after 30 minutes is gone and the text ends in a
    // plain full stop.
    setSharedDefault(QueueGuardSettings::stopSilentKey, 0);
    const Ran later = store.hookUnderAgent(hookInput("UserPromptSubmit", "", ""), queueTemplate());
    setSharedDefault(QueueGuardSettings::stopSilentKey, std::nullopt);
    EXPECT_EQ(later.out, adviceOutput(reminder(store, "."), "UserPromptSubmit"));
}

TEST(HookSilentJob, ANoticeOfAnotherAgentsJobIsNotGiven) {
    HookStore store;
    store.status(LoadLevel::ok);
    std::string text = queueTemplate();
    text.replace(text.find("AGENT_PID"), 9, "1");
    EXPECT_EQ(store.hookUnderAgent(hookInput("PreToolUse", "Read", ""), text).out, "");
}

}  // namespace
}  // namespace tavvantest
