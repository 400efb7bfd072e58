// The activity reader: the last lines of a transcript, and what they say the agent does.

#include "SessionCore/Live/LiveSessions.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace transcriptActivityTest {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Activity = LiveSessions::Activity;
using Kind = LiveSessions::Activity::Kind;

// Expected states, texts and entry counts below are tied to the exact lines of these fixture
// files, so changing a fixture means changing the expectations with it.
const fs::path fixtures = fs::path(TAVRIN_FIXTURES) / "claude";

// The text goes between the JSON quotes unescaped. A quote or backslash in it has to arrive
// already escaped, otherwise json::parse in activityOf throws.
std::string prompt(const char* text) { return std::string(R"({"type":"user","message":{"content":")") + text + "\"}}"; }
// `input` is pasted in as raw JSON, not as a string, so a use without arguments passes "{}". The
// `id` is what a later result() line must repeat to count as the answer to this use.
std::string toolUse(const char* name, const char* id, const char* input, const char* stop = "tool_use") {
    return std::string(R"({"type":"assistant","message":{"stop_reason":")") + stop +
           R"(","content":[{"type":"tool_use","name":")" + name + R"(","id":")" + id + R"(","input":)" + input + "}]}}";
}
// This is also a line of type "user", but its content is an array of parts where prompt() has a
// plain string. The reader has to tell the two apart, since only a real prompt sets aside an open
// question.
std::string result(const char* id) {
    return std::string(R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":")") + id + "\"}]}}";
}
// The text is the same each time, so the stop reason is the one thing that differs between these
// lines.
std::string said(const char* stop) {
    return std::string(R"({"type":"assistant","message":{"stop_reason":")") + stop + R"(","content":[{"type":"text","text":"ok"}]}})";
}

// Lines go in oldest first and reach activity() directly, without a file and without the filtering
// of recentEntries. A failure here therefore lies in the judgement and not in the reading.
Activity activityOf(const std::vector<std::string>& lines) {
    std::vector<LiveSessions::Entry> entries;
    for (const std::string& line : lines) entries.push_back(json::parse(line));
    return LiveSessions::activity(entries);
}

TEST(TranscriptActivity, JudgesWorkingWaitingAndDone) {
    // Two questions are asked, and the cases expect only the first, "Which one?", as the text.
    const std::string ask = toolUse("AskUserQuestion", "q1", R"({"questions":[{"question":"Which one?"},{"question":"no"}]})");
    // Inside the raw string the \n is two characters that the JSON parser turns into a newline.
    // The expected text holds that newline and both leading spaces, so trimming the ask would fail
    // the case.
    const std::string wrapUp = toolUse("mcp__x__wrap_up", "w1", R"({"ask":"  Ship it?\n"})");
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        Activity expected;
    };
    // The two kinds of asking follow different rules. AskUserQuestion waits at once, until a
    // result with its own id or a new prompt arrives: result("q1") ends the wait, result("other")
    // does not. A wrap_up ask waits only once the turn has ended: wrapUp, its result and
    // "end_turn" give waiting, while wrapUp alone still carries the stop reason "tool_use" and
    // gives working.
    const std::vector<Case> cases{
        {"an unanswered question", {prompt("go"), ask}, {Kind::waiting, "Which one?"}},
        {"a question by its namespaced name, without questions",
         {prompt("go"), toolUse("mcp__srv__AskUserQuestion", "q2", "{}")}, {Kind::waiting, std::nullopt}},
        {"an answered question", {prompt("go"), ask, result("q1"), said("tool_use")}, {Kind::working, std::nullopt}},
        {"a question before the last prompt", {ask, prompt("never mind")}, {Kind::working, std::nullopt}},
        {"a tool result is no prompt", {prompt("go"), ask, result("other")}, {Kind::waiting, "Which one?"}},
        {"a name that only ends like it", {prompt("go"), toolUse("xAskUserQuestion", "q3", "{}")},
         {Kind::working, std::nullopt}},
        {"interrupted by text", {prompt("go"), prompt("[Request interrupted by user]")}, {Kind::done, std::nullopt}},
        {"interrupted in a content part",
         {prompt("go"), R"({"type":"user","message":{"content":[{"type":"tool_result","content":"[Request interrupted by user for tool use]"}]}})"},
         {Kind::done, std::nullopt}},
        {"end of turn", {prompt("go"), said("end_turn")}, {Kind::done, std::nullopt}},
        {"each finishing stop reason", {prompt("go"), said("max_tokens")}, {Kind::done, std::nullopt}},
        {"refusal", {prompt("go"), said("refusal")}, {Kind::done, std::nullopt}},
        {"stop sequence", {prompt("go"), said("stop_sequence")}, {Kind::done, std::nullopt}},
        {"a closing ask, as written", {prompt("go"), wrapUp, result("w1"), said("end_turn")},
         {Kind::waiting, "  Ship it?\n"}},
        {"an ask of spaces only", {prompt("go"), toolUse("wrap_up", "w2", R"({"ask":" \n\t"})"), said("end_turn")},
         {Kind::done, std::nullopt}},
        {"an ask before the last prompt", {wrapUp, prompt("more"), said("end_turn")}, {Kind::done, std::nullopt}},
        {"an ask while still going", {prompt("go"), wrapUp}, {Kind::working, std::nullopt}},
        {"a tool use", {prompt("go"), said("tool_use")}, {Kind::working, std::nullopt}},
        {"no stop reason", {prompt("go"), R"({"type":"assistant","message":{"content":[]}})"}, {Kind::working, std::nullopt}},
        {"a user line last", {said("end_turn"), prompt("next")}, {Kind::working, std::nullopt}},
    };
    // The trace names the failing row, and EXPECT lets the remaining rows run after a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(activityOf(c.lines), c.expected);
    }
}

TEST(TranscriptActivity, NoiseIsMetaLinesAndSlashCommands) {
    struct Case {
        const char* line;
        bool noise;
    };
    // A tag makes a user line noise only when the string content starts with it, leading white
    // space aside. The same tag in mid-sentence, or inside an array of parts, is ordinary input.
    // An assistant line is not noise even with isMeta set.
    const std::vector<Case> cases{
        {R"({"type":"user","isMeta":true,"message":{"content":"Caveat"}})", true},
        {R"({"type":"user","message":{"content":"\n  <command-name>/clear</command-name>"}})", true},
        {R"({"type":"user","message":{"content":"<local-command-stdout>ok</local-command-stdout>"}})", true},
        {R"({"type":"user","message":{"content":"what does <command-name> do?"}})", false},
        {R"({"type":"user","message":{"content":[{"type":"text","text":"<command-name>"}]}})", false},
        {R"({"type":"assistant","isMeta":true,"message":{"content":"<command-name>"}})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(LiveSessions::isNoise(json::parse(c.line)), c.noise) << c.line;
}

TEST(TranscriptActivity, RealTranscriptsReadAsTheirSessionsStand) {
    // Here both halves run together: the file is filtered into entries first, and those are then
    // judged.
    const auto of = [](const char* file) { return LiveSessions::activity(LiveSessions::recentEntries(fixtures / file)); };
    EXPECT_EQ(of("-home-me-app/3f2a.jsonl"), (Activity{Kind::working, std::nullopt}));
    EXPECT_EQ(of("-home-me-app/7c41.jsonl"), (Activity{Kind::waiting, "Which release, 2.3 or 2.4?"}));
    EXPECT_EQ(of("-home-me-site/b5e6.jsonl"), (Activity{Kind::waiting, "Shall I also theme the print view?"}));

    // Only user and assistant lines, side chains left out: of nine lines, not the summary,
    // the system line, the last prompt and the title.
    const auto entries = LiveSessions::recentEntries(fixtures / "-home-me-app/3f2a.jsonl");
    // Nine lines less the four named leave five. The count shows an entry lost or let in by
    // mistake, which the activity checks above could miss because the verdict may stay the same.
    EXPECT_EQ(entries.size(), 5U);
    EXPECT_EQ(LiveSessions::recentEntries(fixtures / "-home-me-site/b5e6.jsonl").size(), 8U);
}

// GoogleTest builds a new fixture object for each test, so each one gets its own folder and
// transcript.
class RecentEntries : public ::testing::Test {
protected:
    // Opening without append replaces the whole file, so a test can call this repeatedly for new
    // content. The temporary stream closes at the end of the statement, which puts the bytes in
    // the file before the next read.
    void write(const std::string& bytes) { std::ofstream(transcript, std::ios::binary) << bytes; }
    TestFolder folder;
    // Members are initialised in declaration order, so this has to stay below `folder`, whose path
    // it uses.
    fs::path transcript = folder / "s.jsonl";
};

// When the tail covers the whole file, its first line is complete and must not be dropped as a cut
// one. The missing newline does not matter here, whereas readNew holds such a line back.
TEST_F(RecentEntries, ASmallFileIsReadWholeFromItsFirstLine) {
    write(R"({"type":"user","message":{"content":"hi"}})");  // no newline, under 100 bytes
    const auto entries = LiveSessions::recentEntries(transcript);
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0]["message"]["content"], "hi");
}

TEST_F(RecentEntries, TheLineCutByTheTailIsDroppedAndALargerTailIsTriedWhenNeeded) {
    const std::string first = R"({"type":"user","message":{"content":"first"}})";
    const std::string filler = R"({"type":"progress","data":")" + std::string(1000, 'p') + "\"}\n";
    // The first line takes 46 bytes with its newline and each filler 1,030, so the loop stops at
    // 308,016 bytes. The only entry then lies well before the last 262,144 bytes and is found only
    // through the larger tail.
    std::string bytes = first + "\n";
    // 300 KiB of other lines: the last 256 KiB hold no entry, the last 2 MiB do.
    while (bytes.size() < (300U << 10)) bytes += filler;
    write(bytes);
    auto entries = LiveSessions::recentEntries(transcript);
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0]["message"]["content"], "first");

    // A user line cut by the start of the 256 KiB tail does not count.
    const std::string longUser = R"({"type":"user","message":{"content":")" + std::string(300U << 10, 'u') + "\"}}\n";
    // The assistant line lies whole in the small tail, so the search ends there. Had the larger
    // tail been read as well, the user line would be complete and there would be two entries.
    write(longUser + R"({"type":"assistant","message":{"content":[]}})" + "\n");
    entries = LiveSessions::recentEntries(transcript);
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0]["type"], "assistant");

    // Markers written with spaces do not count; nor does a file of other lines only.
    write(R"({"type": "user","message":{"content":"spaced"}})" "\n" + filler);
    // The file is small enough to be read whole, so the empty result comes from the lines
    // themselves and not from a cut.
    EXPECT_TRUE(LiveSessions::recentEntries(transcript).empty());
}

}  // namespace
}  // namespace transcriptActivityTest
