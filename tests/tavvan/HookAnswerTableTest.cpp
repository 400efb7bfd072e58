// The hook's answers from outside, case by case: which event, load and stored entry
// warn, which stay quiet, and what the warning says, to the byte.

#include "HookFixture.hpp"
#include "tavvan/HookInput.hpp"
#include "VantorCore/Queue/QueueTickets.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ostream>

namespace tavvantest {
namespace {

// Runs the built hook against a folder of prepared files and compares its output, exit status and
// hook-state.json with what is expected. A Row holds the input, the load for status.json and the
// session's stored entry; the parameterized test writes both files, runs the hook once and checks
// either silence or the exact advice. The tests after it cover joined reasons and queue counts,
// the spacing of repeats, malformed or oversized input and a closed output. The status has to be
// stored before leadingAdvice() is called, because the expected text is read back from that same
// file.
struct Stored {
    std::string level;  // empty: the session has no entry
    // The run itself adds a little to this age, so quiet rows stay well under their limit (500 of
    // 600, 1700 of 1800), while warning rows can sit one second past it (601, 1801).
    double secondsAgo = 0;
};

struct Row {
    const char* name;
    std::string input;
    LoadLevel level;
    Stored stored;
    // False asks for more than silence: the state file must also keep its exact text.
    bool warns;
    // Compared only in rows that warn. The default also serves MissingEventIsPreToolUse, whose
    // input names no event.
    std::string event = "PreToolUse";  // as echoed in the answer
};

// Without a level the file is not empty but holds an entry of the session "other", so a hook that
// rewrites the file can be checked for keeping it. With a level the entry belongs to "s1", the
// session hookInput() uses by default.
std::string storedState(const Stored& stored) {
    if (stored.level.empty()) return R"({"other":{"level":"calm","time":)" + seconds(Clock::now()) + "}}";
    // Counted back from the real clock, because the hook is a separate process that can't be given
    // a test clock: {"loaded", 700} becomes a stamp 700 seconds before now.
    const double time = Clock::secondsSince1970(Clock::now()) - stored.secondsAgo;
    return R"({"s1":{"level":")" + stored.level + R"(","time":)" + std::to_string(time) + "}}";
}

const std::string make = hookInput("PreToolUse", "Bash", "make -j8");

// The rows pin four rules. A session start on a loaded machine warns whatever is stored. A prompt
// warns when the stored level was calm or missing, or after 1800 seconds. A heavy call warns from
// busy upwards, again after 600 seconds, or at once when calm turns to loaded, as with {"calm",
// 10} at overloaded. A light call warns only on the change to loaded, so even {"loaded", 99999}
// stays quiet.
std::vector<Row> rows() {
    return {
        {"SessionStartLoadedWarns", hookInput("SessionStart", "", ""), LoadLevel::overloaded, {}, true, "SessionStart"},
        {"SessionStartCalmIsQuiet", hookInput("SessionStart", "", ""), LoadLevel::busy, {}, false},
        {"SessionStartLoadedWarnsAgain", hookInput("SessionStart", "", ""), LoadLevel::critical, {"loaded", 5}, true,
         "SessionStart"},
        {"PromptCalmIsQuiet", hookInput("UserPromptSubmit", "", ""), LoadLevel::ok, {"loaded", 5}, false},
        {"PromptLoadedWithoutEntryWarns", hookInput("UserPromptSubmit", "", ""), LoadLevel::overloaded, {}, true,
         "UserPromptSubmit"},
        {"PromptLoadedAfterCalmWarns", hookInput("UserPromptSubmit", "", ""), LoadLevel::overloaded, {"calm", 5}, true,
         "UserPromptSubmit"},
        {"PromptStillLoadedAfter1801sWarns", hookInput("UserPromptSubmit", "", ""), LoadLevel::overloaded,
         {"loaded", 1801}, true, "UserPromptSubmit"},
        {"PromptStillLoadedWithin1800sIsQuiet", hookInput("UserPromptSubmit", "", ""), LoadLevel::critical,
         {"loaded", 1700}, false},
        {"HeavyBusyWithoutEntryWarns", make, LoadLevel::busy, {}, true},
        {"HeavyBusySameBucketWithin600sIsQuiet", make, LoadLevel::busy, {"calm", 10}, false},
        {"HeavyBusySameBucketAfter601sWarns", make, LoadLevel::busy, {"calm", 601}, true},
        {"HeavyOverloadedAfterCalmWarns", make, LoadLevel::overloaded, {"calm", 10}, true},
        {"HeavyLoadedRepeatsAfter600s", make, LoadLevel::overloaded, {"loaded", 700}, true},
        {"HeavyLoadedWithin600sIsQuiet", make, LoadLevel::overloaded, {"loaded", 500}, false},
        {"HeavyOkNeverWarns", make, LoadLevel::ok, {}, false},
        {"QueuedHeavyLoadedIsQuiet", hookInput("PreToolUse", "Bash", "tavvan run --label b -- xcodebuild test"),
         LoadLevel::overloaded, {"loaded", 5000}, false},
        {"QueuedHeavyBusyIsQuiet", hookInput("PreToolUse", "Bash", "tavvan wait && make"), LoadLevel::busy, {}, false},
        {"AgentToolIsHeavy", hookInput("PreToolUse", "Agent", ""), LoadLevel::busy, {}, true},
        {"TaskToolIsHeavy", hookInput("PreToolUse", "Task", ""), LoadLevel::busy, {"calm", 700}, true},
        {"ReadIsNeverHeavy", hookInput("PreToolUse", "Read", ""), LoadLevel::busy, {}, false},
        {"LightCallLoadedWithoutEntryWarns", hookInput("PreToolUse", "Read", ""), LoadLevel::overloaded, {}, true},
        {"LightCallLoadedAfterCalmWarns", hookInput("PreToolUse", "Read", ""), LoadLevel::critical, {"calm", 5}, true},
        {"LightCallStillLoadedIsQuiet", hookInput("PreToolUse", "Read", ""), LoadLevel::overloaded, {"loaded", 99999},
         false},
        {"UnknownEventIsEchoed", hookInput("Notification", "", ""), LoadLevel::overloaded, {}, true, "Notification"},
        {"MissingEventIsPreToolUse", hookInput("", "Bash", "cargo build"), LoadLevel::busy, {}, true},
    };
}

// A row is shown by its name, in test listings and failures alike.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class HookAnswerTable : public ::testing::TestWithParam<Row> {};

TEST_P(HookAnswerTable, PrintsTheAnswerAndKeepsTheState) {
    const Row& row = GetParam();
    HookStore store;
    store.status(row.level);
    // Kept as text, since storedState() reads the clock and a second call would give another time.
    const std::string before = storedState(row.stored);
    store.writeState(before);

    const Ran ran = store.hook(row.input);
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
    if (!row.warns) {
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(store.state(), before) << "a quiet hook leaves the state as it was";
        return;
    }
    EXPECT_EQ(ran.out, adviceOutput(store.leadingAdvice(), row.event));
    // A missing state file becomes JSON null, on which at() throws, so the test fails there
    // instead of reading an empty optional.
    const nlohmann::json state = nlohmann::json::parse(store.state().value_or("null"));
    const nlohmann::json& entry = state.at("s1");
    // The state knows two levels only: busy is stored as "calm", overloaded and critical as
    // "loaded". A heavy call at busy therefore warns and still leaves a "calm" entry.
    EXPECT_EQ(entry.at("level"), row.level >= LoadLevel::overloaded ? "loaded" : "calm");
    EXPECT_NEAR(entry.at("time").get<double>(), Clock::secondsSince1970(Clock::now()), 60);
    // "silent" is the stamp of the silent-job reminder, which has its own spacing; a load warning
    // must not touch it.
    EXPECT_FALSE(entry.contains("silent"));
    // Only rows without a stored level were given the "other" entry, so only they can show that it
    // survives.
    if (row.stored.level.empty()) {
        EXPECT_TRUE(state.contains("other")) << "other sessions' entries are kept";
    }
}

// GoogleTest takes the row's name as part of the test's name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, HookAnswerTable, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(HookAnswer, ReasonsQueueAndGuardAdviceJoinTheWarning) {
    HookStore store;
    store.status(LoadLevel::overloaded, {"memory pressure is high", "swap is in use"});
    QueueTicket running = queuetest::running("R", 0);
    running.created = running.seen = Clock::now();
    QueueTicket waiting = queuetest::waiting("W");
    waiting.created = waiting.seen = Clock::now();
    store.writeQueue({running, waiting});

    const Ran ran = store.hook(hookInput("UserPromptSubmit", "", ""));
    EXPECT_EQ(ran.out, adviceOutput(store.leadingAdvice() + " Queue now: 1 running, 1 waiting.", "UserPromptSubmit"));
    // The comparison above builds its "Why" part from the stored reasons, so reasons lost on
    // saving would be absent from both sides and go unnoticed. The literal text rules that out.
    EXPECT_NE(ran.out.find("Why: memory pressure is high; swap is in use."), std::string::npos);
}

TEST(HookAnswer, WarnsOnceThenWaitsBeforeRepeating) {
    HookStore store;
    store.status(LoadLevel::busy);
    const std::string build = hookInput("PreToolUse", "Bash", "xcodebuild test");
    EXPECT_NE(store.hook(build).out, "");
    EXPECT_EQ(store.hook(build).out, "") << "the same news is not repeated";

    // The warning was stamped 601 seconds ago: it is due again.
    nlohmann::json state = nlohmann::json::parse(*store.state());
    // Only the time is changed and the level stays as the hook stored it, so the repeat is due to
    // age and not to a change from calm to loaded.
    state["s1"]["time"] = state["s1"]["time"].get<double>() - 601;
    store.writeState(state.dump());
    EXPECT_NE(store.hook(build).out, "");
}

TEST(HookAnswer, EmptyOrForeignInputCountsAsAToollessCall) {
    HookStore store;
    store.status(LoadLevel::ok);
    // Four ways to be unusable: nothing at all, no JSON, JSON that is not an object, and an object
    // whose members have the wrong types.
    for (const std::string& input : {std::string(), std::string("not json"), std::string("[1,2]"),
                                     std::string(R"({"session_id":7,"hook_event_name":[],"tool_input":"x"})")}) {
        const Ran ran = store.hook(input);
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.err, "");
        EXPECT_EQ(ran.out, "") << input;
    }
    // Quiet calls do not even create the state file.
    EXPECT_FALSE(store.state());

    store.status(LoadLevel::overloaded);
    const Ran ran = store.hook("");
    EXPECT_EQ(ran.out, adviceOutput(store.leadingAdvice(), "PreToolUse"));
    // A call without a usable session id is stored under "?", so such calls share one entry.
    EXPECT_TRUE(nlohmann::json::parse(*store.state()).contains("?"));
}

TEST(HookAnswer, HugeOrDeepInputEndsQuietly) {
    HookStore store;
    store.status(LoadLevel::overloaded);
    // Balanced brackets, 200,000 deep: well-formed JSON on which a parser that recurses per level
    // could exhaust the stack. The other two inputs are 4 MiB of braces never closed and a valid
    // object with an 8 MiB command.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::string hugeCommand = hookInput("PreToolUse", "Bash", std::string(8 * 1024 * 1024, 'x'));
    for (const std::string& input : {deep, std::string(4 * 1024 * 1024, '{'), hugeCommand}) {
        const Ran ran = store.hook(input);
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.err, "");
    }
}

// A session start of session `session` on a loaded machine, with a member "extra" of
// `levels` objects one inside the other, and `padding` spaces after the document.
std::string boundedStart(const std::string& session, int levels, std::size_t padding = 0) {
    std::string extra;
    for (int i = 0; i < levels; ++i) extra += "{\"a\":";
    // With `levels` 2 the value is {"a":{"a":1}}, one closing brace for each one opened.
    extra += "1" + std::string(static_cast<std::size_t>(levels), '}');
    const std::string start = hookInput("SessionStart", "", "", session);
    // The closing brace is cut off, the member added and the brace put back. The top object is a
    // level of its own, so `levels` 63 gives a depth of 64.
    std::string text = start.substr(0, start.size() - 1) + ",\"extra\":" + extra + "}";
    return text + std::string(padding, ' ');
}

TEST(HookAnswer, InputPastItsBoundsIsNotReadAndGetsNoAnswer) {
    HookStore store;
    store.status(LoadLevel::overloaded);
    // The session names are one letter long, so this is also the unpadded size of "d" and "e":
    // padding of maxInputBytes - size lands exactly on the limit, and one more space passes it.
    const std::size_t size = boundedStart("a", 63).size();
    struct Case {
        std::string input;
        bool answered;
    };
    const std::vector<Case> cases = {
        {boundedStart("a", 63), true},  // 64 levels with the top object
        {boundedStart("b", 64), false},
        {boundedStart("c", 100000), false},
        {boundedStart("d", 63, Hook::maxInputBytes - size), true},
        {boundedStart("e", 63, Hook::maxInputBytes - size + 1), false},
    };
    for (const Case& c : cases) {
        const Ran ran = store.hook(c.input);
        SCOPED_TRACE(c.input.substr(0, 40) + "… " + std::to_string(c.input.size()) + " bytes");
        EXPECT_EQ(ran.status, 0);
        EXPECT_EQ(ran.err, "");
        EXPECT_EQ(!ran.out.empty(), c.answered) << ran.out;
    }
}

// In `sh -c` the argument after the command string becomes $0, here the built tool. A hook that
// read to the end of its input would never return, as `yes` writes without end; stopping at the
// limit ends both, and input past the limit gets no answer.
TEST(HookAnswer, EndlessInputIsNotReadOnForever) {
    HookStore store;
    store.status(LoadLevel::overloaded);
    // The pipeline's status is the hook's; `yes` ends when the hook has stopped reading.
    const Ran ran = runTavvanFed({"-c", "yes | \"$0\" hook", TAVVAN_BINARY}, Feed{}, store.env(), "/bin/sh");
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(ran.err, "");
}

TEST(HookAnswer, AClosedOutputStillEndsWithZero) {
    HookStore store;
    store.status(LoadLevel::overloaded);
    Feed feed{hookInput("SessionStart", "", "")};
    // The load is overloaded and the event a session start, so the hook does have advice to write
    // when its output is closed.
    feed.closeOutput = true;
    const Ran ran = runTavvanFed({"hook"}, feed, store.env());
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.err, "");
}

}  // namespace
}  // namespace tavvantest
