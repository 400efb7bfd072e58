// Folding lines and tool uses into a session's record: titles, prompts, plans and tasks.

#include "SessionCore/Live/LiveSessions.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace transcriptToolsTest {
namespace {

using nlohmann::json;
using Plan = LiveSessions::Plan;

// Statuses are free text here, which lets a case use one such as "blocked" besides the usual
// three.
Plan planOf(std::initializer_list<std::pair<const char*, const char*>> items) {
    Plan plan;
    for (const auto& [text, status] : items) plan.items.push_back({text, status});
    return plan;
}

// The plan after one "update_plan" use with `input` on `start`.
Plan updated(const Plan& start, const char* input, const char* name = "update_plan") {
    // A new record for each call keeps the cases independent, and `start` itself is only copied,
    // so one plan can serve many rows.
    LiveSessions::Parsed record;
    record.plan = start;
    LiveSessions::applyTool(name, json::parse(input), record);
    return record.plan;
}

TEST(TranscriptTools, UpdatePlanStepsTakeTheirKeysInOrder) {
    const Plan three = planOf({{"a", "pending"}, {"b", "pending"}, {"c", "pending"}});
    struct Case {
        const char* what;
        Plan start;
        const char* input;
        Plan expected;
    };
    // Step numbers count from 1: of [0,2,4,-1,1.5] on three items only 2 is valid and completes
    // "b". In a list of items a status that is not text becomes "pending", "blocked" stays as it
    // is, and the bare 5 is dropped. The last row fixes the order of the keys: the items arrive as
    // pending, done completes "p", advance starts "q", then start 3 puts "q" back to pending and
    // "r" in progress. Handling start before advance would complete "r" instead.
    const std::vector<Case> cases{
        {"items replace the plan; missing texts and statuses", three,
         R"({"items":[{"content":"x","status":"completed"},{"status":7},{"content":"z","status":"blocked"},5]})",
         planOf({{"x", "completed"}, {"", "pending"}, {"z", "blocked"}})},
        {"an empty list empties it", three, R"({"items":[]})", Plan{}},
        {"done numbers in range", three, R"({"done":[0,2,4,-1,1.5]})",
         planOf({{"a", "pending"}, {"b", "completed"}, {"c", "pending"}})},
        {"advance with nothing in progress starts the first pending", three, R"({"advance":true})",
         planOf({{"a", "in_progress"}, {"b", "pending"}, {"c", "pending"}})},
        {"advance completes and starts the next",
         planOf({{"a", "completed"}, {"b", "in_progress"}, {"c", "pending"}}), R"({"advance":true})",
         planOf({{"a", "completed"}, {"b", "completed"}, {"c", "in_progress"}})},
        {"advance from the last goes back to a pending one before it",
         planOf({{"a", "pending"}, {"b", "completed"}, {"c", "in_progress"}}), R"({"advance":true})",
         planOf({{"a", "in_progress"}, {"b", "completed"}, {"c", "completed"}})},
        {"advance with nothing pending only completes",
         planOf({{"a", "completed"}, {"b", "in_progress"}}), R"({"advance":true})",
         planOf({{"a", "completed"}, {"b", "completed"}})},
        {"advance false does nothing", three, R"({"advance":false})", three},
        {"start moves the one in progress",
         planOf({{"a", "in_progress"}, {"b", "completed"}, {"c", "pending"}}), R"({"start":2})",
         planOf({{"a", "pending"}, {"b", "in_progress"}, {"c", "pending"}})},
        {"start 0", three, R"({"start":0})", three},
        {"start negative", three, R"({"start":-2})", three},
        {"start beyond the items", three, R"({"start":4})", three},
        {"start as text", three, R"({"start":"2"})", three},
        {"items, done, advance and start in one use", three,
         R"({"items":[{"content":"p"},{"content":"q"},{"content":"r"}],"done":[1],"advance":true,"start":3})",
         planOf({{"p", "completed"}, {"q", "pending"}, {"r", "in_progress"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(updated(c.start, c.input), c.expected);
    }
    // The bare name and a namespaced one must have the same effect.
    EXPECT_EQ(updated(three, R"({"advance":true})", "mcp__planner__update_plan"), updated(three, R"({"advance":true})"));
    // A longer name that merely begins with the tool's name leaves the plan as it was.
    EXPECT_EQ(updated(three, R"({"advance":true})", "update_plans"), three);
}

TEST(TranscriptTools, TodoWriteShowsTheActiveFormOfTheStepInProgress) {
    LiveSessions::Parsed record;
    // The old step shows that the list replaces the plan and is not added to it.
    record.plan = planOf({{"old", "pending"}});
    // The active form is used only for a step in progress that has one. "Ship" has none and keeps
    // its content, "Write" has no status and so is pending under its content, and the completed
    // step has no content, so its text is empty even though an active form is given.
    LiveSessions::applyTool("TodoWrite", json::parse(R"({"todos":[
        {"content":"Run tests","status":"in_progress","activeForm":"Running tests"},
        {"content":"Ship","status":"in_progress"},
        {"content":"Write","activeForm":"Writing"},
        {"activeForm":"Done-ing","status":"completed"}]})"),
                            record);
    EXPECT_EQ(record.plan,
              planOf({{"Running tests", "in_progress"}, {"Ship", "in_progress"}, {"Write", "pending"}, {"", "completed"}}));
    // Unlike update_plan, this tool is not matched under a namespace. If it were, the empty list
    // would clear the plan and leave 0 items instead of 4.
    LiveSessions::applyTool("mcp__x__TodoWrite", json::parse(R"({"todos":[]})"), record);
    EXPECT_EQ(record.plan.items.size(), 4U) << "only the exact name";
}

// Three creations take the numbers 1 to 3. Number 2 is then deleted, and the next task still
// becomes 4, so an id keeps pointing at the same task for the whole session.
TEST(TranscriptTools, TasksNumberInCreationOrderAndDeletedNumbersAreNotReused) {
    LiveSessions::Parsed record;
    for (const char* input : {R"({"subject":"one","description":"not this"})", R"({"description":"two"})", R"({})"})
        LiveSessions::applyTool("TaskCreate", json::parse(input), record);
    // The id is a JSON number here and a string in the update of task 1 below; both forms have to
    // find their task.
    LiveSessions::applyTool("TaskUpdate", json::parse(R"({"taskId":2,"status":"deleted"})"), record);
    LiveSessions::applyTool("TaskCreate", json::parse(R"({"subject":"four"})"), record);
    LiveSessions::applyTool("TaskUpdate", json::parse(R"({"taskId":"1","status":"completed"})"), record);
    // Unknown ids, missing status, an id of another type: nothing.
    for (const char* input : {R"({"taskId":"9","status":"completed"})", R"({"taskId":"3"})",
                              R"({"taskId":3,"status":5})", R"({"taskId":true,"status":"completed"})"})
        LiveSessions::applyTool("TaskUpdate", json::parse(input), record);
    // Number 2 is gone entirely rather than kept with a deleted status. Number 3 is still pending
    // after one update without a status and one whose status is a number. Its text is empty
    // because it was created from an empty object.
    const std::vector<LiveSessions::Task> expected{
        {"1", "one", "completed"}, {"3", "", "pending"}, {"4", "four", "pending"}};
    EXPECT_EQ(record.tasks, expected);
    // Four creations leave 5 as the next number; the deletion does not lower it.
    EXPECT_EQ(record.nextTask, 5);
}

TEST(TranscriptTools, LinesSetTitleAndPromptUnlessEmptyOrOnASideChain) {
    LiveSessions::Parsed record;
    // Whole lines go through apply() here, not single tool uses, so the type and side chain checks
    // take part. All lines share one record, which lets a later line overwrite an earlier value if
    // it is wrongly accepted.
    const auto apply = [&](const char* line) { LiveSessions::apply(json::parse(line), record); };
    // The valid title has to come first: the empty one and the side chain's would then visibly
    // replace it.
    apply(R"({"type":"custom-title","customTitle":"First"})");
    apply(R"({"type":"custom-title","customTitle":""})");
    apply(R"({"type":"custom-title","customTitle":"Side","isSidechain":true})");
    apply(R"({"type":"last-prompt","lastPrompt":"do it"})");
    // A prompt that is not text is ignored and leaves "do it" in place.
    apply(R"({"type":"last-prompt","lastPrompt":7})");
    apply(R"({"customTitle":"no type"})");
    apply(R"({"type":"assistant","isSidechain":true,"message":{"content":[
        {"type":"tool_use","name":"TaskCreate","input":{"subject":"side"}}]}})");
    // Of the four parts only the last two count, since a part needs both the type "tool_use" and
    // an object as its input. One line may hold several uses, and they apply in the order of the
    // array.
    apply(R"({"type":"assistant","message":{"content":[
        {"type":"text","name":"TaskCreate","input":{"subject":"not a tool use"}},
        {"type":"tool_use","name":"TaskCreate","input":"not an object"},
        {"type":"tool_use","name":"TaskCreate","input":{"subject":"a"}},
        {"type":"tool_use","name":"TaskCreate","input":{"subject":"b"}}]}})");
    EXPECT_EQ(record.title, "First");
    EXPECT_EQ(record.prompt, "do it");
    // Ends the test on a wrong count, because the lines below index into the vector.
    ASSERT_EQ(record.tasks.size(), 2U);
    EXPECT_EQ(record.tasks[0].text, "a");
    EXPECT_EQ(record.tasks[1].text, "b");
}

TEST(TranscriptTools, TheCurrentStepIsTheOneInProgressElseTheFirstUnfinished) {
    struct Case {
        Plan plan;
        // Holds the step's position, counted from 1, and its text; it is empty when no step is
        // left to do.
        std::optional<std::pair<std::int64_t, std::string>> current;
    };
    // In the third row "c" is in progress and wins over the pending "b" before it, giving 3. In
    // the fourth nothing is in progress, and "blocked" counts as unfinished, so "b" at 2 comes
    // before the pending "c". An empty plan and a fully completed one both give no step.
    const std::vector<Case> cases{
        {Plan{}, std::nullopt},
        {planOf({{"a", "completed"}, {"b", "completed"}}), std::nullopt},
        {planOf({{"a", "completed"}, {"b", "pending"}, {"c", "in_progress"}}), std::make_pair(3, "c")},
        {planOf({{"a", "completed"}, {"b", "blocked"}, {"c", "pending"}}), std::make_pair(2, "b")},
    };
    for (const Case& c : cases) EXPECT_EQ(c.plan.current(), c.current);
}

}  // namespace
}  // namespace transcriptToolsTest
