// Folding transcript lines into a session's record: its custom title, last prompt, plan and
// tasks.

#include "SessionCore/Live/EntryFields.hpp"
#include "SessionCore/Live/LiveSessions.hpp"

namespace transcriptApplyFile {
namespace {

using nlohmann::json;
using namespace EntryFields;

bool endsWith(std::string_view text, std::string_view end) {
    // The size test guards the subtraction, which would wrap around for a text shorter than the
    // ending.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The texts of a text member, else the empty text.
std::string textOr(const json& object, std::string_view key, std::string fallback) {
    const std::string* value = text(object, key);
    return value != nullptr ? *value : std::move(fallback);
}

// "items": the plan replaced by one step per object, in order.
void replaceItems(const json& items, LiveSessions::Plan& plan) {
    // Cleared before the loop, so an empty list empties the plan.
    plan.items.clear();
    for (const json& item : items) {
        if (!item.is_object()) continue;
        plan.items.push_back({textOr(item, "content", ""), textOr(item, "status", "pending")});
    }
}

// "done": the numbered steps completed.
void completeNumbered(const json& done, LiveSessions::Plan& plan) {
    for (const json& number : done) {
        const auto n = integer(number);
        // Steps count from 1: in a plan of three, 3 completes the item at index 2, while 0 and 4
        // are ignored. Testing for at least 1 first keeps a negative number from becoming a huge
        // unsigned one.
        if (n && *n >= 1 && static_cast<std::uint64_t>(*n) <= plan.items.size())
            plan.items[static_cast<std::size_t>(*n - 1)].status = "completed";
    }
}

// "advance": the step in progress completed and the next pending one started; from the
// top when nothing pending follows it.
void advance(LiveSessions::Plan& plan) {
    auto& items = plan.items;
    std::size_t start = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].status == "in_progress") {
            items[i].status = "completed";
            // The search for the next step begins behind the completed one; when none was in
            // progress, start stays 0.
            start = i + 1;
            break;
        }
    }
    // With pending, in_progress, completed, the second step is completed and the pass from index 2
    // finds nothing; the pass from 0 then starts the first step. If neither pass finds a pending
    // step, none is started.
    for (std::size_t from : {start, std::size_t{0}}) {
        for (std::size_t i = from; i < items.size(); ++i) {
            if (items[i].status == "pending") {
                items[i].status = "in_progress";
                return;
            }
        }
    }
}

// "start": only the numbered step in progress.
void startNumbered(const json& number, LiveSessions::Plan& plan) {
    const auto n = integer(number);
    if (!n || *n < 1 || static_cast<std::uint64_t>(*n) > plan.items.size()) return;
    // Runs only after the number has proved valid, so a wrong one leaves the plan untouched.
    // Completed steps keep their status.
    for (auto& item : plan.items)
        if (item.status == "in_progress") item.status = "pending";
    plan.items[static_cast<std::size_t>(*n - 1)].status = "in_progress";
}

void updatePlan(const json& input, LiveSessions::Plan& plan) {
    // The order matters, as the numbers in "done" and "start" refer to the new items. With three
    // pending items, done [1] and advance, step 1 is completed and step 2 started; a start of 3 in
    // the same input then puts step 2 back to pending and starts step 3.
    if (const json* items = array(input, "items")) replaceItems(*items, plan);
    if (const json* done = array(input, "done")) completeNumbered(*done, plan);
    if (isTrue(input, "advance")) advance(plan);
    if (const json* start = member(input, "start")) startNumbered(*start, plan);
}

void todoWrite(const json& input, LiveSessions::Plan& plan) {
    const json* todos = array(input, "todos");
    if (todos == nullptr) return;
    plan.items.clear();
    for (const json& todo : *todos) {
        if (!todo.is_object()) continue;
        std::string status = textOr(todo, "status", "pending");
        std::string shown = status == "in_progress" ? textOr(todo, "activeForm", textOr(todo, "content", ""))
                                                     : textOr(todo, "content", "");
        plan.items.push_back({std::move(shown), std::move(status)});
    }
}

void taskCreate(const json& input, LiveSessions::Parsed& record) {
    // The id is the running count, not something read from the entry. Creations must therefore be
    // applied once each and in file order, or later updates would hit the wrong task. A deletion
    // does not free its number.
    record.tasks.push_back(
        {std::to_string(record.nextTask), textOr(input, "subject", textOr(input, "description", "")), "pending"});
    ++record.nextTask;
}

void taskUpdate(const json& input, LiveSessions::Parsed& record) {
    std::string id;
    // The id may come as text or as a number: "2" and 2 both find the task with the id "2".
    if (const std::string* given = text(input, "taskId")) {
        id = *given;
    } else if (const json* number = member(input, "taskId"); number != nullptr && integer(*number)) {
        id = std::to_string(*integer(*number));
    } else {
        return;
    }
    auto task = record.tasks.begin();
    while (task != record.tasks.end() && task->id != id) ++task;
    if (task == record.tasks.end()) return;
    const std::string* status = text(input, "status");
    if (status == nullptr) return;
    if (*status == "deleted") {
        record.tasks.erase(task);
    } else {
        // Any status but "deleted" is stored as given, without a check against known words.
        task->status = *status;
    }
}

}  // namespace
}  // namespace transcriptApplyFile

void LiveSessions::apply(const Entry& entry, Parsed& record) {
    using namespace transcriptApplyFile;
    if (!entry.is_object() || isTrue(entry, "isSidechain")) return;
    const std::string* type = text(entry, "type");
    if (type == nullptr) return;
    if (*type == "custom-title") {
        const std::string* title = text(entry, "customTitle");
        // Later lines overwrite earlier ones, so the last title that is not empty stands.
        if (title != nullptr && !title->empty()) record.title = *title;
    } else if (*type == "last-prompt") {
        const std::string* prompt = text(entry, "lastPrompt");
        if (prompt != nullptr && !prompt->empty()) record.prompt = *prompt;
    } else if (*type == "assistant") {
        const json* content = contentList(entry);
        if (content == nullptr) return;
        for (const json& part : *content) {
            if (!hasText(part, "type", "tool_use")) continue;
            const std::string* name = text(part, "name");
            const json* input = object(part, "input");
            if (name != nullptr && input != nullptr) applyTool(*name, *input, record);
        }
    }
}

void LiveSessions::applyTool(std::string_view name, const Entry& input, Parsed& record) {
    using namespace transcriptApplyFile;
    // Compared by its ending, so a prefixed name is accepted too; the other tools must match
    // exactly, and unknown ones change nothing.
    if (endsWith(name, "update_plan")) {
        updatePlan(input, record.plan);
    } else if (name == "TodoWrite") {
        todoWrite(input, record.plan);
    } else if (name == "TaskCreate") {
        taskCreate(input, record);
    } else if (name == "TaskUpdate") {
        taskUpdate(input, record);
    }
}
